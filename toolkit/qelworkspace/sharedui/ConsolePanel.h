// The console panel as far as the console command needs it: text posted to it goes to the console log, line by line.
#pragma once

#include <string>
#include <string_view>

namespace qelworkspace::sharedui {

class ConsolePanel {
public:
    // The application's console panel.
    static ConsolePanel* GetInstance();

    // Text up to each line break becomes one log line; the rest waits for the next post.
    void PostBuffer(std::string_view text);

private:
    std::string pending_;
};

}
