// Opening web addresses in the user's default browser or mail program.
#pragma once

#include <functional>
#include <string>

namespace qelui::utility {

// Whether the address is one that may be handed on: an absolute http or https address with a host, or a mailto
// address with a recipient.
bool IsLaunchableURL(const std::u16string& url);
// Hands a launchable address to the desktop; anything else is refused and logged, never run. True when handed on.
bool OpenURLInDefaultBrowser(const std::u16string& url);
// Replaces the desktop's launcher (for tests); an empty function restores it.
void SetURLLauncher(std::function<void(const std::u16string& url)> launcher);

}
