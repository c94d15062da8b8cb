// A drawing context: a supplier and a surface, both borrowed.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

namespace qelui::vellam {

class Vellam {
public:
    Vellam(SupplierInterface* supplier, SurfaceInterface* surface) : supplier_(supplier), surface_(surface) {}
    virtual ~Vellam();

    SupplierInterface* GetSupplier() const { return supplier_; }
    SurfaceInterface* GetSurface() const { return surface_; }

private:
    SupplierInterface* supplier_;
    SurfaceInterface* surface_;
};

// The blink delay of redraw debugging, kept for callers that set it; this toolkit does not blink repainted areas.
void SetRedrawDebugDelay(uint32_t milliseconds);
uint32_t GetRedrawDebugDelay();

// Shortens the text to the width: cut at the end, with an ellipsis at the end or in the middle.
std::u16string TruncateString(const FontInterface& font, const std::u16string& text, TextTruncation truncation,
                              float width);

}
