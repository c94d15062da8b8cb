// An offscreen OpenGL 4.5 core context on Mesa's llvmpipe, through EGL without any surface.
#pragma once

#include <string>

namespace glscene {

class GlContext {
public:
    GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext();

    // Makes the context current; false with a reason in `error` when it cannot be had.
    bool open(std::string& error);

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}
