// A program without resources that links a library with an entry routine:
// its exit code tells whether the routine ran before main.
extern "C" int SampleLinkedAttachCount();

int main() { return SampleLinkedAttachCount() == 1 ? 0 : 1; }
