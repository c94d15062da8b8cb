// The General functions over the screen and image files.
#include "app/host/ScreenPixels.h"

#include "kernel/Tessivar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelisca {

namespace {

// Rows a capture leaves out: 5 above the area and 20 below it.
constexpr int captureTop = 5, captureTrim = 25;
// The marker that places a capture: its 25th pixel in scan order.
constexpr int markerCount = 25;
// The largest area read at once, in pixels.
constexpr int64_t maximumArea = int64_t(1) << 26;

// A number argument as an int, its fraction cut off. The raised errors do not return.
int checkInt(lua_State* L, int index)
{
    const lua_Number value = luaL_checknumber(L, index);
    // Written as a negated range so that NaN fails as well. The bound also leaves room for later
    // sums such as y + captureTop within an int.
    if (!(value >= -1e9 && value <= 1e9))
        luaL_argerror(L, index, "out of range");
    return int(value);
}

// The cast gives null both without an application object and with one that has no widgets, which
// grabScreen's list of top-level widgets needs.
bool haveScreen()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen();
}

// The screen's pixels in the rectangle: the root window on an X display, else the shown top-level windows
// composed at their places over black.
QImage grabScreen(const QRect& area)
{
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        painter.drawPixmap(0, 0,
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()));
        return image;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Screen places become places in the image: a window at (110, 50) with the area at (100,
        // 20) is drawn at (10, 30). Windows later in the list cover earlier ones.
        if (widget->isVisible())
            painter.drawPixmap(widget->geometry().topLeft() - area.topLeft(), widget->grab());
    }
    return image;
}

// Raises the errors of an area before anything that needs destroying is made.
void checkArea(lua_State* L, int width, int height)
{
    // The product is taken in 64 bits because two sides of 1e9 would overflow an int. 8192 by 8192
    // is just allowed, 8193 by 8192 is not.
    if (width < 0 || height < 0 || int64_t(width) * height > maximumArea)
        luaL_error(L, "area of %d by %d pixels out of range", width, height);
    if (!haveScreen())
        luaL_error(L, "no screen to read");
}

// Reads three rows downwards, so the caller must keep row + 2 inside the image. Both pixel() on an
// RGB32 image and qRgb give full alpha, which lets whole values be compared.
bool isMarker(const QImage& screen, int column, int row)
{
    return screen.pixel(column, row) == qRgb(255, 0, 0) && screen.pixel(column, row + 1) == qRgb(0, 255, 0) &&
           screen.pixel(column, row + 2) == qRgb(0, 0, 255);
}

// The top-left corner of the marked area, or nothing when the marker is not on the screen.
std::optional<QPoint> findMarker(const QImage& screen, int width, int height)
{
    // The count runs on across rows. With 25 markers side by side from column 100, the 25th is met
    // at column 124 and the result is column 100.
    int found = 0;
    for (int row = 0; row <= height - 28; ++row) {
        for (int column = 0; column <= width - 3; ++column) {
            if (isMarker(screen, column, row) && ++found == markerCount)
                return QPoint(column - (markerCount - 1), row);
        }
    }
    return std::nullopt;
}

// Returns the number of results pushed, as a script function must: true alone, or false and the
// message.
int answer(lua_State* L, bool success, std::string_view message)
{
    lua_pushboolean(L, success ? 1 : 0);
    if (success)
        return 1;
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

}

int CaptureBitmap(lua_State* L)
{
    const char* file = luaL_checkstring(L, 1);
    int x = checkInt(L, 2), y = checkInt(L, 3);
    const int width = checkInt(L, 4), height = checkInt(L, 5);
    // A height of 25 or less leaves no row after trimming, while 26 leaves one. This is answered
    // as false and a reason, whereas checkArea raises an error.
    if (width <= 0 || height <= captureTrim)
        return answer(L, false, "Nothing to capture");
    checkArea(L, width, height);
    // Below 28 rows findMarker has no row to try, so -1 and -1 are then taken as plain
    // coordinates.
    if (x == -1 && y == -1 && height >= 28) {
        // The search covers only width by height pixels from the screen's origin, not the whole
        // screen.
        const std::optional<QPoint> corner = findMarker(grabScreen(QRect(0, 0, width, height)), width, height);
        if (!corner)
            return answer(L, false, "Capture marker not found");
        x = corner->x();
        y = corner->y();
    }
    // With y = 10 and height = 125 the file holds the 100 screen rows 15 to 114.
    if (!grabScreen(QRect(x, y + captureTop, width, height - captureTrim)).save(QString::fromUtf8(file), "PNG"))
        return answer(L, false, std::string("Cannot write image: ") + file);
    return answer(L, true, {});
}

// Trimming applies to the first image only, so an untrimmed picture can be held against one saved
// by CaptureBitmap: rows 5 to 104 of a 125-row image against rows 0 to 99 of the other.
int CompareBitmaps(lua_State* L)
{
    const char* files[] = {luaL_checkstring(L, 1), luaL_checkstring(L, 2)};
    const bool trim = lua_toboolean(L, 3) != 0;
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        if (!images[i].load(QString::fromUtf8(files[i])))
            return answer(L, false, std::string("Cannot read image: ") + files[i]);
        // One common 32-bit format lets the rows below be read as QRgb whatever the files held.
        images[i] = images[i].convertToFormat(QImage::Format_RGB32);
    }
    const QImage &a = images[0], &b = images[1];
    const int offset = trim ? captureTop : 0, height = trim ? a.height() - captureTrim : a.height();
    // Equal sizes keep y + offset inside the first image: with trimming its last row read is
    // a.height() - 21.
    if (a.width() != b.width() || height != b.height()) {
        return answer(L, false, "Different sizes: (" + std::to_string(a.width()) + "x" + std::to_string(height) +
                                    ") vs (" + std::to_string(b.width()) + "x" + std::to_string(b.height()) + ")");
    }
    for (int y = 0; y < b.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y + offset));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            // The mask drops the top byte, which carries no colour in RGB32.
            if ((rowA[x] & RGB_MASK) != (rowB[x] & RGB_MASK))
                return answer(L, false, "Some pixels don't match.");
        }
    }
    return answer(L, true, {});
}

int GetPixels(lua_State* L)
{
    const int x = checkInt(L, 1), y = checkInt(L, 2), width = checkInt(L, 3), height = checkInt(L, 4);
    checkArea(L, width, height);
    // At the largest area this is 201,326,592 entries, still within an int. The table is made
    // before the image so that an allocation error raised here has no image to leave behind.
    lua_createtable(L, width * height * 3, 0);
    const QImage image = grabScreen(QRect(x, y, width, height));
    int index = 1;
    for (int row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < width; ++column) {
            // The list is flat and counts from 1: in an area 4 wide, the pixel at row 1, column 2
            // starts at (1 * 4 + 2) * 3 + 1 = 19.
            for (const int component : {qBlue(pixels[column]), qGreen(pixels[column]), qRed(pixels[column])}) {
                lua_pushinteger(L, component);
                lua_rawseti(L, -2, index++);
            }
        }
    }
    return 1;
}

}
