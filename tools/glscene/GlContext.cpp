// An offscreen OpenGL 4.5 core context on Mesa's llvmpipe, through EGL without any surface.
#include "tools/glscene/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>

namespace glscene {

// Opens a windowless OpenGL context on the software rasteriser and releases it again. What open()
// acquires goes straight into the members, so after a failure halfway the destructor still
// releases what was reached. The destructor detaches the context first, because EGL puts off
// destroying one that is still current, and terminates the display last, since the other calls
// need it.
GlContext::~GlContext()
{
    if (!display_)
        return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_)
        eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

bool GlContext::open(std::string& error)
{
    // The software rasteriser, whatever hardware the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Both variables are set before any EGL call, because Mesa reads them while it picks and loads
    // its driver.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "no eglGetPlatformDisplayEXT";
        return false;
    }
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        // Cleared so that the destructor does not detach and terminate a display that never
        // initialised.
        display_ = nullptr;
        error = "no surfaceless EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "no OpenGL API";
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no config is not an error here: the null config asks for a context without one.
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs == 0)
        config = nullptr;  // EGL_KHR_no_config_context
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        error = "no OpenGL 4.5 core context";
        return false;
    }
    return true;
}

}
