// texteditor-script [--no-component] [--png FILE] SCRIPT: drives one code editor offscreen with a script of
// commands and prints what they show.
#include "tools/texteditor/TextEditorScript.h"

#include <QApplication>

#include <clocale>
#include <cstring>
#include <iostream>

// Reads the options and one script name, then lets RunScriptFile do the work and supply the exit
// status; a second script name, an unknown option or a --png without a value gives the usage text.
int main(int argc, char** argv)
{
    texteditor_script::Options options;
    std::filesystem::path script;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--no-component") == 0)
            options.noComponent = true;
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            options.png = argv[++i];
        else if (script.empty() && argv[i][0] != '-')
            script = argv[i];
        else
            usage = true;
    }
    if (usage || script.empty()) {
        std::cerr << "usage: texteditor-script [--no-component] [--png FILE] SCRIPT\n";
        return texteditor_script::kExitBadLine;
    }
    // Must precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Must follow QApplication, which on Unix adopts the environment's locale and could change the
    // decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return texteditor_script::RunScriptFile(script, options, std::cout, std::cerr);
}
