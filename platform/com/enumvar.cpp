// IEnumVARIANT over a fixed set of values: what a collection hands out as
// its _NewEnum. The values are copied once and shared by the clones.
#include <platform/com.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// Owns the copied values. Enumerators hold it through a shared_ptr, so the values are cleared when
// the last of them goes.
struct Values {
    std::vector<VARIANT> items;
    ~Values() {
        for (VARIANT& v : items) {
            VariantClear(&v);
        }
    }
};

class EnumVariant final : public IEnumVARIANT {
public:
    EnumVariant(std::shared_ptr<Values> values, size_t position) : values_(std::move(values)), position_(position) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumVARIANT)) {
            *ppv = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // Copies up to celt values and moves on by as many. With five values and the position at 3,
    // asking for four gives two, S_FALSE and position 5.
    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
        // Zeroed before any check, so that each failing return leaves a count of none.
        if (pCeltFetched != nullptr) {
            *pCeltFetched = 0;
        }
        if (celt == 0) {
            return S_OK;
        }
        // Without a count to tell how many came, only one may be asked for.
        if (rgVar == nullptr || (pCeltFetched == nullptr && celt != 1)) {
            return E_POINTER;
        }
        ULONG fetched = 0;
        for (; fetched < celt && position_ < values_->items.size(); ++fetched) {
            // The caller's slots may hold garbage, and VariantCopy first clears its destination;
            // without this it would try to free that garbage.
            VariantInit(&rgVar[fetched]);
            if (HRESULT hr = VariantCopy(&rgVar[fetched], &values_->items[position_]); FAILED(hr)) {
                // On failure the caller is told of no elements and would not clear them, so those
                // already copied are cleared here.
                for (ULONG i = 0; i < fetched; ++i) {
                    VariantClear(&rgVar[i]);
                }
                return hr;
            }
            ++position_;
        }
        if (pCeltFetched != nullptr) {
            *pCeltFetched = fetched;
        }
        return fetched == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) override {
        size_t left = values_->items.size() - position_;
        // Compared with what is left, not by adding to the position, so a huge celt cannot wrap
        // round. Skipping exactly to the end is still S_OK.
        if (celt > left) {
            position_ = values_->items.size();
            return S_FALSE;
        }
        position_ += celt;
        return S_OK;
    }

    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }

    // The clone starts at the current position and then moves on its own; no value is copied.
    HRESULT Clone(IEnumVARIANT** ppEnum) override {
        if (ppEnum == nullptr) {
            return E_POINTER;
        }
        *ppEnum = new (std::nothrow) EnumVariant(values_, position_);
        return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Starts at one: the first reference belongs to whoever asked for the object.
    ULONG refs_ = 1;
    std::shared_ptr<Values> values_;
    // Index of the next value, from 0 up to the number of values, where the enumeration is at its
    // end.
    size_t position_;
};

}  // namespace

TVCOM_API HRESULT TvCreateEnumVARIANT(ULONG count, const VARIANT* items, IEnumVARIANT** ppEnum) {
    if (ppEnum == nullptr || (count > 0 && items == nullptr)) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    auto values = std::make_shared<Values>();
    // The new elements are zeroed, which is VT_EMPTY. If a copy fails halfway, the destructor of
    // Values frees the finished ones and finds nothing to free in the rest.
    values->items.resize(count);
    for (ULONG i = 0; i < count; ++i) {
        VariantInit(&values->items[i]);
        if (HRESULT hr = VariantCopy(&values->items[i], &items[i]); FAILED(hr)) {
            return hr;
        }
    }
    *ppEnum = new (std::nothrow) EnumVariant(std::move(values), 0);
    return *ppEnum != nullptr ? S_OK : E_OUTOFMEMORY;
}
