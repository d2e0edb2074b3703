// TV3270ENG.DLL: the 3270 terminal engine, the core with the 3270 data
// stream and the 3270 engine's data block.
#define HOSTENG_ENGINE
#include "displayinterface.h"

#include "ds3270.h"
#include "engine.h"

#include <memory>

namespace hosteng {
namespace {

constexpr EngineTraits kTraits{"tv3270eng", "term3270", false, 2, false};

// The view points into the block rather than copying these fields, so it is valid just as long as
// the block stays where it is.
BlockView ViewOf(DataBlock3270* b) {
    BlockView v = CommonView(b);
    v.countryAlias = b->record.countryAlias;
    v.statusBarShown = &b->statusBarShown;
    v.buttonPadShown = &b->buttonPadShown;
    v.font = &b->font;
    v.fontAdjust = &b->fontAdjust;
    v.pastePossible = &b->pastePossible;
    return v;
}

class Engine3270 : public EngineOf<DataBlock3270, Ds3270> {
public:
    static Engine3270* Make() {
        auto block = std::make_unique<DataBlock3270>();
        // Taken before the block is handed over. Moving the unique_ptr leaves the block itself in
        // place, so the view's pointers still hold.
        const BlockView view = ViewOf(block.get());
        return new Engine3270(std::move(block), view);
    }

private:
    Engine3270(std::unique_ptr<DataBlock3270> block, const BlockView& view)
        : EngineOf(kTraits, std::move(block), view) {
        block_->hotSpot = {1, 1, 1, 1, 0, 0};
        // The view's pastePossible points at this same field, so it sees the 1 too.
        block_->pastePossible = 1;
        block_->pasteTabSize = 8;
        block_->copyMinimumTabRun = 2;
    }
};

}  // namespace
}  // namespace hosteng

hosteng::DisplayInterface* GetDisplayInterface(HWND host) {
    (void)host;
    // A refused load gives null, so callers must check the result.
    if (hosteng::Engine::LoadRefused(hosteng::kTraits.name)) return nullptr;
    return hosteng::Engine3270::Make();
}

void ClearDisplayInterface(int, hosteng::DisplayInterface* display) {
    // The cast is unchecked: the pointer must come from GetDisplayInterface. Null is harmless.
    delete static_cast<hosteng::Engine*>(display);
}
