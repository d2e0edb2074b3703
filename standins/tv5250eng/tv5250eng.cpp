// TV5250ENG.DLL: the 5250 terminal engine, the core with the 5250 data
// stream and the 5250 engine's data block.
#define HOSTENG_ENGINE
#include "displayinterface.h"

#include "ds5250.h"
#include "engine.h"

#include <memory>

namespace hosteng {
namespace {

// Hands out and takes back the engine object through two exported calls. Creation returns null if
// loading under this engine's name is refused; otherwise Make allocates a data block, takes a view
// of it and gives both to a new Engine5250, which the second call deletes.
constexpr EngineTraits kTraits{"tv5250eng", "term5250", true, 2, true};

class Engine5250 : public EngineOf<DataBlock5250, Ds5250> {
public:
    static Engine5250* Make() {
        auto block = std::make_unique<DataBlock5250>();
        // Taken before the move below, which leaves `block` null.
        const BlockView view = CommonView(block.get());
        return new Engine5250(std::move(block), view);
    }

private:
    Engine5250(std::unique_ptr<DataBlock5250> block, const BlockView& view)
        : EngineOf(kTraits, std::move(block), view) {}
};

}  // namespace
}  // namespace hosteng

hosteng::DisplayInterface* GetDisplayInterface(HWND host) {
    (void)host;
    if (hosteng::Engine::LoadRefused(hosteng::kTraits.name)) return nullptr;
    return hosteng::Engine5250::Make();
}

void ClearDisplayInterface(int, hosteng::DisplayInterface* display) {
    delete static_cast<hosteng::Engine*>(display);
}
