#pragma once

// Class records: every polymorphic class of the base library, the toolkit and
// the application that takes part in kind tests carries one static record
// {name, parent record} and returns it from its virtual GetClassInfo(). A kind
// test walks the parent chain comparing record addresses.
//
// Convention for a class C with a record:
//   static const LRV_ClassInfo classInfo;             // {"C", &Parent::classInfo}
//   const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
// A class without a record of its own answers its nearest ancestor's record;
// telling it apart needs a dynamic_cast.

struct LRV_ClassInfo {
    const char* name;
    const LRV_ClassInfo* parent;

    // True when base is this record or one of its ancestors.
    constexpr bool IsKindOf(const LRV_ClassInfo* base) const
    {
        for (const LRV_ClassInfo* r = this; r; r = r->parent)
            if (r == base)
                return true;
        return false;
    }
};

// Null-safe form: false when either record is missing.
constexpr bool IsKindOf(const LRV_ClassInfo* record, const LRV_ClassInfo* base)
{
    return record && base && record->IsKindOf(base);
}

// Kind test on any object that answers GetClassInfo(); false for a null object.
template <typename Base, typename Object>
bool IsKindOf(const Object* object)
{
    return object && IsKindOf(object->GetClassInfo(), &Base::classInfo);
}
