// Dialog descriptions: XML read by the guarded reader into a checked tree of views, or the first fault.
//
// The vocabulary:
//   <dialog title="T" ...>                 the root, a column
//   <column>, <row>, <stack>               containers
//   <label text>, <edit text>, <checkbox text>, <button text action>, <spacer w h>   controls
// Every element may carry name and the layout keys w, h, hg, vg, ho, vo, hf, vf, hm, vm, ha, va, hc, vc, indent and
// spacing, written as layout-solve writes them, and the flags hbalance, vbalance, own and hidden ("true" or
// "false"). Numbers lie within plus or minus 100,000.
#pragma once

#include "qellua/layout/LayoutTypes.h"
#include "toolkit/qelcore/xml/GuardedXmlReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace qeltollusarn {

enum class ViewKind { Dialog, Column, Row, Stack, Label, Edit, Checkbox, Button, Spacer };

struct ViewDescription {
    ViewKind kind = ViewKind::Column;
    std::string name;
    std::u16string text;
    std::string action;
    morvane::LayoutAttributes attributes;
    bool hidden = false;
    std::vector<ViewDescription> children;

    bool IsContainer() const { return kind <= ViewKind::Stack; }
};

// The top view is the dialog element; its text is the title.
bool ReadDescription(std::string_view bytes, const std::string& file, ViewDescription& top,
                     qelcore::xml::XmlError& error);

}
