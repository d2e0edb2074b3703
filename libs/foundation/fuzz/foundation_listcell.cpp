// The list box's cell buffer from any bytes (clipboard and drag data may
// come from another program): a cell that takes the buffer serialises
// again within its own size, and compares and copies soundly.
#include <foundation/tvlistbox.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTVLBCell cell;
    if (!cell.DeserializeFromBuffer(data, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size))) return 0;
    std::vector<BYTE> again(static_cast<std::size_t>(cell.GetDataSize()));
    if (cell.SerializeToBuffer(again.data()) != static_cast<int>(again.size())) std::abort();
    CTVLBCell copy;
    if (!copy.DeserializeFromBuffer(again.data(), static_cast<int>(again.size()))) std::abort();
    copy = cell;
    if (copy < cell || copy > cell) std::abort();
    (void)cell.GetText();
    (void)cell.GetValue();
    return 0;
}
