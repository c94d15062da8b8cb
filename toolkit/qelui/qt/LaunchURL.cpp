// Launching addresses through QDesktopServices, after a check that keeps files, programs and other schemes out.
#include "toolkit/qelui/utility/LaunchURL.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelcore/utility/Strings.h"

#include <QDesktopServices>
#include <QUrl>

namespace qelui::utility {

using qelcore::utility::ToQString;

namespace {

// Opens web and mail addresses outside the program once IsLaunchableURL() has accepted their form.
// OpenURLInDefaultBrowser() logs and refuses others, and passes an accepted one to the function
// kept here, or to QDesktopServices when none is set. SetURLLauncher() replaces that function for
// the whole process, and an empty one brings the desktop service back.
std::function<void(const std::u16string&)>& launcher()
{
    static std::function<void(const std::u16string&)> function;
    return function;
}

// The address as a log may show it: control characters become '?', and it is cut after 200 characters.
std::string printable(const std::u16string& url)
{
    std::u16string shown = url.substr(0, 200);
    for (char16_t& c : shown) {
        if (c < 0x20 || c == 0x7F)
            c = u'?';
    }
    return qelcore::utility::UTF16to8(shown);
}

}

bool IsLaunchableURL(const std::u16string& text)
{
    const QString string = ToQString(text);
    // Surrounding white space is refused, not stripped, so the text checked is exactly the text
    // handed on.
    if (string.trimmed() != string || string.contains(QChar(0)))
        return false;
    // Strict parsing rejects malformed text that the default mode would repair.
    const QUrl url(string, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto address has no host and keeps the recipient in its path, so a bare "mailto:" is
    // refused.
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

bool OpenURLInDefaultBrowser(const std::u16string& url)
{
    if (!IsLaunchableURL(url)) {
        qelcore::utility::WriteConsoleLogLine("Refused to open the address \"" + printable(url) +
                                              "\": only http, https and mailto addresses are opened");
        return false;
    }
    if (launcher())
        launcher()(url);
    else
        QDesktopServices::openUrl(QUrl(ToQString(url), QUrl::StrictMode));
    return true;
}

void SetURLLauncher(std::function<void(const std::u16string& url)> function) { launcher() = std::move(function); }

}
