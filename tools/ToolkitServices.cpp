// toolkit-services COMMAND ...: the toolkit's clipboard, monitors, URL launching and editing-component styles from
// the command line. Exit 0 done; 1 bad usage or an unreadable file; 3 no clipboard data of the type; 4 address refused.
#include "toolkit/editing/EditingComponent.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/datatransfer/DataTransfer.h"
#include "toolkit/qelui/qt/Application.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/utility/LaunchURL.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;
using Args = std::vector<std::string>;

// The first argument names a command, and main hands the remaining ones to the matching handler,
// which returns an exit status. The application is created before any handler runs, since they
// work with the clipboard, the monitors and the editing component. Handlers report bad arguments
// just by returning kUsage, and main then prints the usage text in one place. kUnreadable exists
// only between styles and main, which turns it into exit status 1.
constexpr int kUsage = 1;
constexpr int kAbsent = 3;
constexpr int kRefused = 4;
// Exits 1 like bad usage, without the usage text.
constexpr int kUnreadable = -1;
// 16777216 bytes; styles does not open a larger file and reports it as unreadable.
constexpr uintmax_t kMaxStyledBytes = 16 << 20;

// Written by the SIGTERM handler and polled by a timer in clipboardPut; volatile sig_atomic_t is a
// type a signal handler may store to.
volatile std::sig_atomic_t terminating = 0;

const char* const kUsageText =
    "usage: toolkit-services clipboard-put TYPE TEXT [--hold S] | clipboard-get TYPE | monitors |\n"
    "       monitor-for L T W H | open-url URL | styles LEXER FILE [LIST0 .. LIST5]\n"
    "TYPE is \"text\" or a custom type name.\n";

// Accepts only text that is a number to its end: "12x" fails, though value is then already 12. A
// number too large is clamped by strtoll and still returns true, so callers must check the range
// themselves.
bool toInt(const std::string& text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// Used for both putting and getting, so "text" means the same clipboard type in each direction.
std::u16string typeName(const std::string& type)
{
    return type == "text" ? std::u16string(qelui::datatransfer::kUnicodeTextType) : UTF8to16(type);
}

void printRect(const qelcore::geom::Rect32& r) { std::cout << r.left << ' ' << r.top << ' ' << r.width << ' ' << r.height << '\n'; }

int clipboardPut(const Args& args)
{
    long long hold = 5;
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--hold" && toInt(args[3], hold) && hold >= 0 && hold <= 3600))
        return kUsage;
    qelui::datatransfer::OSSendData data;
    data.PutAsString(typeName(args[0]), UTF8to16(args[1]));
    data.PutOnClipboard();
    // The clipboard is served while the program runs: for the time asked, or until it is told to end, after which
    // it ends as it would have (and its exit status says whether all went well).
    std::signal(SIGTERM, [](int) { terminating = 1; });
    // The limit of 3600 seconds keeps the product at 3600000 or less, which fits an int. A hold of
    // 0 quits as soon as the event loop runs.
    QTimer::singleShot(static_cast<int>(hold * 1000), qApp, &QCoreApplication::quit);
    // Qt calls are not allowed inside a signal handler, so it only sets the flag, and this timer
    // turns the flag into a normal quit within about 50 ms.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [] {
        if (terminating)
            QCoreApplication::quit();
    });
    watch.start(50);
    QApplication::exec();
    return 0;
}

int clipboardGet(const Args& args)
{
    if (args.size() != 1)
        return kUsage;
    const std::unique_ptr<qelui::datatransfer::OSReceiveData> data(qelui::datatransfer::NewClipboardReceiveData());
    // Tested before reading, so an absent type prints nothing and gives status 3.
    if (!data->DataAvailable(typeName(args[0])))
        return kAbsent;
    std::cout << UTF16to8(data->GetAsString(typeName(args[0]))) << '\n';
    return 0;
}

int monitors(const Args& args)
{
    if (!args.empty())
        return kUsage;
    const qelui::utility::OS_MonitorInfo info;
    std::cout << info.GetMonitorCount() << '\n';
    qelcore::geom::Rect32 rect;
    // Ends at the first index GetMonitorRect refuses, not at the count printed above.
    for (int32_t i = 0; info.GetMonitorRect(i, rect); ++i)
        printRect(rect);
    return 0;
}

int monitorFor(const Args& args)
{
    long long v[4];
    if (args.size() != 4)
        return kUsage;
    for (size_t i = 0; i < 4; ++i) {
        // Bounding each value to 16777216 either way keeps the int32_t casts exact, and a sum such
        // as left + width stays within 33554432.
        if (!toInt(args[i], v[i]) || v[i] < -(1 << 24) || v[i] > (1 << 24))
            return kUsage;
    }
    qelcore::geom::Rect32 monitor;
    const qelcore::geom::Rect32 rect(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                                     static_cast<int32_t>(v[3]));
    // Status 3 here means that no monitor was found for the rectangle.
    if (!qelui::utility::OS_MonitorInfo().GetMonitorRectFromRect(rect, monitor))
        return kAbsent;
    printRect(monitor);
    return 0;
}

int openUrl(const Args& args)
{
    if (args.size() != 1)
        return kUsage;
    return qelui::utility::OpenURLInDefaultBrowser(UTF8to16(args[0])) ? 0 : kRefused;
}

int styles(const Args& args)
{
    long long lexer = 0;
    // Two required arguments plus at most six lists make the limit of 8.
    if (args.size() < 2 || args.size() > 8 || !toInt(args[0], lexer) || lexer < 0 || lexer > 1000)
        return kUsage;
    std::error_code error;
    std::ifstream in;
    // The error_code overloads do not throw: a failed file_size returns the largest uintmax_t,
    // which exceeds the limit. Whatever is refused here stays unopened and is reported below.
    if (std::filesystem::is_regular_file(args[1], error) && std::filesystem::file_size(args[1], error) <= kMaxStyledBytes)
        in.open(args[1], std::ios::binary);
    // Read whole: an empty file is an empty document.
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
    if (!in.is_open() || in.bad()) {
        std::cerr << "toolkit-services: cannot read " << args[1] << '\n';
        return kUnreadable;
    }
    // Declared before the component, so it is destroyed after it.
    const boost::intrusive_ptr<qelui::ui::OS_ViewContainer> container(new qelui::ui::OS_ViewContainer);
    editing::EditingComponent component(container.get());
    component.Send(4001, static_cast<uintptr_t>(lexer));
    // args[2] is sent as list 0 and args[7] as list 5.
    for (size_t list = 2; list < args.size(); ++list)
        component.Send(4005, list - 2, reinterpret_cast<intptr_t>(args[list].c_str()));
    // Given with its length (clear all, then append), so that NUL bytes are part of the text.
    component.Send(2004);
    component.Send(2282, text.size(), reinterpret_cast<intptr_t>(text.data()));
    component.Send(4003, 0, -1);
    std::string line;
    // Prints one number per byte, so a multibyte UTF-8 character gives several. Line ends print no
    // number but still count as positions: "a\r\nb" asks for 0 and 3 and prints two lines.
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            std::cout << line << '\n';
            line.clear();
        } else if (text[at] != '\r') {
            line += (line.empty() ? "" : " ") + std::to_string(component.Send(2010, at));
        }
    }
    // Prints a last line that has no newline; a file ending in one gets no extra blank line.
    if (!line.empty())
        std::cout << line << '\n';
    return 0;
}

}

int main(int argc, char** argv)
{
    const Args all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << kUsageText;
        return kUsage;
    }
    const auto application = qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::EnvironmentElseDisplay);
    if (!application) {
        std::cerr << "toolkit-services: no display\n";
        return kUsage;
    }
    const std::string command = all.front();
    const Args args(all.begin() + 1, all.end());
    int status = kUsage;
    if (command == "clipboard-put")
        status = clipboardPut(args);
    else if (command == "clipboard-get")
        status = clipboardGet(args);
    else if (command == "monitors")
        status = monitors(args);
    else if (command == "monitor-for")
        status = monitorFor(args);
    else if (command == "open-url")
        status = openUrl(args);
    else if (command == "styles")
        status = styles(args);
    // An unknown command also arrives here with kUsage. An unreadable file has already printed its
    // own message, so it skips the usage text.
    if (status == kUsage)
        std::cerr << kUsageText;
    return status == kUnreadable ? kUsage : status;
}
