// The display interface's slot numbers are the vtable indices of its
// functions: a host built by the same compiler calls slot n through entry n.
#include <displayinterface.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hosteng::DisplayEventSink;
using hosteng::DisplayInterface;

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its vtable entry.
template <typename Pmf>
long VtableIndex(Pmf pmf) {
    // The ABI makes such a pointer two words, the function word and an adjustment to `this`; the
    // copy below relies on that size.
    static_assert(sizeof(Pmf) == 2 * sizeof(void*));
    ptrdiff_t words[2];
    std::memcpy(words, &pmf, sizeof words);
    // The low bit tells an offset from the plain address of a non-virtual function. This is EXPECT
    // because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(words[0] & 1, 1) << "not a virtual function";
    // A zero adjustment means the function is reached through the vtable at the start of the
    // object, the one a caller indexes.
    EXPECT_EQ(words[1], 0);
    // With 8-byte pointers, entry 3 is held as 25, and (25 - 1) / 8 gives 3 again. The cast keeps
    // the division signed, since sizeof is unsigned.
    return static_cast<long>((words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

// A virtual function added, removed or moved in the interface shifts the entries after it, and a
// host that calls by number would then reach the wrong function. A new function therefore belongs
// after the last slot.
TEST(DisplayInterfaceLayout, SlotsAreVtableEntriesInOrder) {
    struct Row {
        long slot;
        long index;
    };
    // The slots are written out by hand and not counted from the rows, because 11 to 13, 18 and 20
    // to 22 have no row. Those entries must still exist: Slot14 has index 14 only with fourteen
    // entries ahead of it. Taking an address this way also needs each listed name to have no
    // overloads.
    const Row rows[] = {
        {0, VtableIndex(&DisplayInterface::Slot0)},
        {1, VtableIndex(&DisplayInterface::Open)},
        {2, VtableIndex(&DisplayInterface::QueryClose)},
        {3, VtableIndex(&DisplayInterface::CreateEmulationWindow)},
        {4, VtableIndex(&DisplayInterface::DestroyEmulationWindow)},
        {5, VtableIndex(&DisplayInterface::AttachFrame)},
        {6, VtableIndex(&DisplayInterface::IsSessionReady)},
        {7, VtableIndex(&DisplayInterface::ConnectionDialog)},
        {8, VtableIndex(&DisplayInterface::Slot8)},
        {9, VtableIndex(&DisplayInterface::PrintSetupDialog)},
        {10, VtableIndex(&DisplayInterface::PrintDialog)},
        {14, VtableIndex(&DisplayInterface::Slot14)},
        {15, VtableIndex(&DisplayInterface::GetSessionData)},
        {16, VtableIndex(&DisplayInterface::ConnectHost)},
        {17, VtableIndex(&DisplayInterface::DisconnectHost)},
        {19, VtableIndex(&DisplayInterface::SetEventSink)},
        {23, VtableIndex(&DisplayInterface::LoadConfiguration)},
        {24, VtableIndex(&DisplayInterface::SaveConfiguration)},
        {25, VtableIndex(&DisplayInterface::SaveConfigurationAs)},
        {26, VtableIndex(&DisplayInterface::WriteTemporaryConfiguration)},
        {27, VtableIndex(&DisplayInterface::ApplyConnection)},
        {28, VtableIndex(&DisplayInterface::ResetConnection)},
        {29, VtableIndex(&DisplayInterface::SetCountryAlias)},
        {30, VtableIndex(&DisplayInterface::ShowStatusBar)},
        {31, VtableIndex(&DisplayInterface::ShowButtonPad)},
        {32, VtableIndex(&DisplayInterface::PasteClipboard)},
        {33, VtableIndex(&DisplayInterface::CopySelection)},
        {34, VtableIndex(&DisplayInterface::SelectWholeScreen)},
        {35, VtableIndex(&DisplayInterface::SnapshotDialog)},
        {36, VtableIndex(&DisplayInterface::ShowHelpContents)},
        {37, VtableIndex(&DisplayInterface::AboutDialog)},
        {38, VtableIndex(&DisplayInterface::RunKeyboardMapper)},
        {39, VtableIndex(&DisplayInterface::PrintScreen)},
        {40, VtableIndex(&DisplayInterface::CaptureToFileDialog)},
        {41, VtableIndex(&DisplayInterface::CaptureToPrinterDialog)},
        {42, VtableIndex(&DisplayInterface::DiagnosticLogDialog)},
        {43, VtableIndex(&DisplayInterface::ApplyPreferences)},
        {44, VtableIndex(&DisplayInterface::SetGraphicCopy)},
        {45, VtableIndex(&DisplayInterface::StartFileCapture)},
        {46, VtableIndex(&DisplayInterface::StartPrinterCapture)},
        {47, VtableIndex(&DisplayInterface::FileTransferSendDialog)},
        {48, VtableIndex(&DisplayInterface::FileTransferReceiveDialog)},
        {49, VtableIndex(&DisplayInterface::FileTransferSetupDialog)},
        {50, VtableIndex(&DisplayInterface::Slot50)},
        {51, VtableIndex(&DisplayInterface::TakeSnapshot)},
        {52, VtableIndex(&DisplayInterface::GetColorCount)},
        {53, VtableIndex(&DisplayInterface::SetColor)},
        {54, VtableIndex(&DisplayInterface::GetColors)},
        {55, VtableIndex(&DisplayInterface::Slot55)},
        {56, VtableIndex(&DisplayInterface::GetProfiles)},
        {57, VtableIndex(&DisplayInterface::SetProfileBased)},
        {58, VtableIndex(&DisplayInterface::LoadProfile)},
        {59, VtableIndex(&DisplayInterface::SetFont)},
        {60, VtableIndex(&DisplayInterface::GetModelessDialog)},
        {61, VtableIndex(&DisplayInterface::SetSelection)},
    };
    // EXPECT carries on after a mismatch, so one run shows how far a shift reaches. With one
    // function inserted before AttachFrame, its row reports 6 against 5 and the later rows are off
    // by one too, so the first failing row marks the place.
    for (const Row& row : rows) EXPECT_EQ(row.index, row.slot);
}

// Here the calls go the other way: the host implements the sink and the engine calls it, so the
// order matters just as much to hosts already built. Event5 is checked although its name tells
// nothing, since it holds the sixth entry.
TEST(DisplayInterfaceLayout, SinkEventsAreVtableEntriesInOrder) {
    EXPECT_EQ(VtableIndex(&DisplayEventSink::ConnectionStateChanged), 0);
    EXPECT_EQ(VtableIndex(&DisplayEventSink::SelectionMade), 1);
    EXPECT_EQ(VtableIndex(&DisplayEventSink::Activate), 2);
    EXPECT_EQ(VtableIndex(&DisplayEventSink::StatusLineText), 3);
    EXPECT_EQ(VtableIndex(&DisplayEventSink::EmulationWindowDestroyed), 4);
    EXPECT_EQ(VtableIndex(&DisplayEventSink::Event5), 5);
}

}  // namespace
