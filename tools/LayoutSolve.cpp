// layout-solve FILE: builds a layout tree from a script, solves it and prints each view's placement.
#include "tools/layout_solve/LayoutScript.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: layout-solve FILE\n";
        return 2;
    }
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "layout-solve: cannot read " << argv[1] << '\n';
        return 1;
    }
    return layoutsolve::RunLayoutScript(script, std::cout, std::cerr);
}
