// Tests of the drawing bindings: the drawing modules required, the operating system's supplier as the global
// "supplier", and 64x64 offscreen pictures drawn by scripts beside the same drawn with plain QPainter.
#pragma once

#include "qellua/tests/BindingsFixture.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <string>

namespace qellua_tests {

class DrawingTest : public BindingsTest {
protected:
    void SetUp() override;

    // The picture the statements draw on "s" (anti-aliasing off), with the context "ctx".
    QImage Scripted(const std::string& statements);
    // The picture the function draws with a plain painter, anti-aliasing off.
    static QImage Painted(const std::function<void(QPainter&)>& paint);
    // How many pixels differ in a channel by more than the tolerance.
    static int Differing(const QImage& first, const QImage& second, int tolerance = 24);
    // The image of the image proxy in the global.
    QImage GlobalImage(const char* name);
    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }
};

}
