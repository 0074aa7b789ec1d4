#pragma once

// Boxed values tagged with their type descriptor, and the store that keeps at
// most one boxed value per type (the editor's clipboard and hand-over store:
// copied nodes, transforms, materials, palette selections, boolean operands,
// dropped files).

#include "base/data_type.h"

#include <memory>
#include <unordered_map>
#include <utility>

class LRV_IMetaData {
public:
    virtual ~LRV_IMetaData() = default;
    virtual const DataTypeInfo* GetType() const = 0;
};

template <typename T>
class LRV_MetaData : public LRV_IMetaData {
public:
    T value;

    explicit LRV_MetaData(const T& v) : value(v) {}
    const DataTypeInfo* GetType() const override { return &DataType<T>::DataTypeInfo; }
};

class LRV_MetaDataStore {
public:
    // Owned boxes keyed by descriptor address.
    std::unordered_map<const DataTypeInfo*, std::unique_ptr<LRV_IMetaData>> boxes;

    LRV_MetaDataStore() = default;
    LRV_MetaDataStore(const LRV_MetaDataStore&) = delete;
    LRV_MetaDataStore& operator=(const LRV_MetaDataStore&) = delete;

    // Boxes a copy of value, replacing (and deleting) the box of that type.
    template <typename T>
    void Put(const T& value)
    {
        auto box = std::make_unique<LRV_MetaData<T>>(value);
        boxes[&DataType<T>::DataTypeInfo] = std::move(box);
    }

    // Copies the boxed value of type T into *out and keeps the box; false
    // when there is none.
    template <typename T>
    bool Get(T* out) const
    {
        const LRV_MetaData<T>* box = Find<T>();
        if (!box)
            return false;
        *out = box->value;
        return true;
    }

    // Hands the boxed value out and removes the box; false when there is none.
    template <typename T>
    bool Take(T* out)
    {
        auto it = boxes.find(&DataType<T>::DataTypeInfo);
        if (it == boxes.end())
            return false;
        *out = std::move(static_cast<LRV_MetaData<T>*>(it->second.get())->value);
        boxes.erase(it);
        return true;
    }

    // Removes the box of type T if there is one.
    template <typename T>
    void Erase()
    {
        boxes.erase(&DataType<T>::DataTypeInfo);
    }

    template <typename T>
    bool Has() const
    {
        return boxes.count(&DataType<T>::DataTypeInfo) != 0;
    }

private:
    template <typename T>
    const LRV_MetaData<T>* Find() const
    {
        auto it = boxes.find(&DataType<T>::DataTypeInfo);
        return it == boxes.end() ? nullptr : static_cast<const LRV_MetaData<T>*>(it->second.get());
    }
};
