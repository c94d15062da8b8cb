// A drawing context made for a script: it holds a counted reference to its surface, so the surface outlives
// every proxy of it that the script releases while the context still draws.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

namespace qellua::vellam {

class OwnedVellam : public qelui::vellam::Vellam {
public:
    OwnedVellam(qelui::vellam::SupplierInterface* supplier, qelui::vellam::SurfaceP surface)
        : Vellam(supplier, surface.get()), surface_(std::move(surface))
    {
    }

private:
    qelui::vellam::SurfaceP surface_;
};

}
