// Lists of traits under one entry E of a section: E:Number holds the count,
// En the n-th element's text form and En:CLSID its class number (the schema
// number of its run-time class). An output stream takes traits and stores
// them; an input stream gives them back as new objects of their classes.
#pragma once

#include <foundation/traits.h>

class AFX_EXT_CLASS TraitStream : public Trait {
public:
    // The most elements a stream counts.
    static constexpr int kMaxElements = 4096;

    explicit TraitStream(CRuntimeClass* elementClass = nullptr) : mElementClass(elementClass) {}
    TraitStream(const TraitStream& other) : Trait(), mElementClass(other.mElementClass), mCount(other.mCount) {}
    TraitStream& operator=(const TraitStream& other);
    ~TraitStream() override;

    void Reset() override { mCount = 0; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;
    void Create(const Descriptor& section, const Descriptor& entry) { Create(section, entry, 1); }

    int GetCount() const { return mCount; }

protected:
    virtual void Load(Trait*& element) = 0;
    virtual void Store(Trait*& element) = 0;
    // "En" for index n.
    CString ElementName(int n) const;
    // The class number stored under `entry`; 0 for none.
    UINT ClassNumber(const char* entry);

    CRuntimeClass* mElementClass = nullptr;
    int mCount = 0;
};

class AFX_EXT_CLASS TraitIStream : public TraitStream {
public:
    explicit TraitIStream(CRuntimeClass* elementClass = nullptr) : TraitStream(elementClass) {}
    TraitIStream(const TraitIStream& other) : TraitStream(other), mCursor(other.mCursor) {}
    TraitIStream& operator=(const TraitIStream& other);
    ~TraitIStream() override = default;

    // A re-read or reset starts again at the first element.
    void Reset() override;
    void Read() override;
    void Write() const override {}

    // The next element, a new object the caller owns; null at the end.
    Trait* Next();
    TraitIStream& operator>>(Trait*& element) {
        Load(element);
        return *this;
    }

protected:
    void Load(Trait*& element) override;
    void Store(Trait*&) override {}

    int mCursor = 1;
};

class AFX_EXT_CLASS TraitOStream : public TraitStream {
public:
    explicit TraitOStream(CRuntimeClass* elementClass = nullptr) : TraitStream(elementClass) {}
    TraitOStream(const TraitOStream& other) : TraitStream(other) {}
    ~TraitOStream() override = default;

    void Read() override {}

    // Stores the element and takes it (the pointer becomes null); an element
    // that cannot be stored stays with the caller. True when stored.
    bool Put(Trait*& element);
    TraitOStream& operator<<(Trait*& element) {
        Store(element);
        return *this;
    }

protected:
    void Load(Trait*& element) override { element = nullptr; }
    void Store(Trait*& element) override;
};
