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

BlockView ViewOf(DataBlock3270* b) {
    BlockView v;
    v.block = b;
    v.connection = &b->connection;
    v.sessionText = b->record.sessionText;
    v.configFile = b->record.configFile;
    v.saveFlag = &b->record.saveFlag;
    v.frame = &b->record.frameX;
    v.restore = &b->record.restore;
    v.configurationLoaded = &b->configurationLoaded;
    v.selection = &b->selection;
    v.countryAlias = b->record.countryAlias;
    v.statusBarShown = &b->statusBarShown;
    v.buttonPadShown = &b->buttonPadShown;
    v.font = &b->font;
    v.fontAdjust = &b->fontAdjust;
    v.pastePossible = &b->pastePossible;
    return v;
}

class Engine3270 : public Engine {
public:
    explicit Engine3270(std::unique_ptr<DataBlock3270> block)
        : Engine(kTraits, ViewOf(block.get()), std::make_unique<Ds3270>()), block_(std::move(block)) {
        block_->hotSpot = {1, 1, 1, 1, 0, 0};
        block_->pastePossible = 1;
        block_->pasteTabSize = 8;
        block_->copyMinimumTabRun = 2;
    }

private:
    std::unique_ptr<DataBlock3270> block_;
};

}  // namespace
}  // namespace hosteng

hosteng::DisplayInterface* GetDisplayInterface(HWND host) {
    (void)host;
    if (hosteng::Engine::LoadRefused(hosteng::kTraits.name)) return nullptr;
    auto block = std::make_unique<hosteng::DataBlock3270>();
    return new hosteng::Engine3270(std::move(block));
}

void ClearDisplayInterface(int, hosteng::DisplayInterface* display) {
    delete static_cast<hosteng::Engine*>(display);
}
