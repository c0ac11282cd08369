// Where a tree's elements live: the word in front of every element that names its arena, and the
// storage operators that take slots from it and give them back.
#include "serialisation/XMLElements_Internal.h"

namespace gorvik {

namespace {

// The word in front of an element's storage: 0 for storage of its own, the arena for a slot of an
// arena, the arena with its lowest bit set for storage of its own that owns the arena.
using TArenaWord = std::uintptr_t;
constexpr size_t kArenaWordSize = sizeof(TArenaWord);
constexpr TArenaWord kOwnsArena = 1;

TArenaWord& ArenaWordOf(void* object) {
    return *reinterpret_cast<TArenaWord*>(static_cast<char*>(object) - kArenaWordSize);
}

} // namespace

void* TXMLElement::operator new(std::size_t size) {
    void* storage = ::operator new(size + kArenaWordSize);
    *static_cast<TArenaWord*>(storage) = 0;
    return static_cast<char*>(storage) + kArenaWordSize;
}

void* TXMLElement::operator new(std::size_t size, TXMLElementArena& arena) {
    // Only the size the arena was made for has slots; anything else is stored on its own.
    if (size + kArenaWordSize != arena.SlotSize())
        return operator new(size);
    void* storage = arena.Allocate();
    *static_cast<TArenaWord*>(storage) = reinterpret_cast<TArenaWord>(&arena);
    return static_cast<char*>(storage) + kArenaWordSize;
}

void TXMLElement::operator delete(void* object, std::size_t /*size*/) noexcept {
    if (!object)
        return;
    void* const storage = static_cast<char*>(object) - kArenaWordSize;
    const TArenaWord word = ArenaWordOf(object);
    if (word == 0 || (word & kOwnsArena)) {
        // The elements of the arena went before their root: Destroying frees the children.
        delete reinterpret_cast<TXMLElementArena*>(word & ~kOwnsArena);
        ::operator delete(storage);
        return;
    }
    reinterpret_cast<TXMLElementArena*>(word)->Free(storage);
}

void TXMLElement::operator delete(void* object, TXMLElementArena& /*arena*/) noexcept {
    operator delete(object, 0);
}

TXMLElementArena* TXMLElement::OwnedArena() const {
    const TArenaWord word = ArenaWordOf(const_cast<TXMLElement*>(this));
    return (word & kOwnsArena) ? reinterpret_cast<TXMLElementArena*>(word & ~kOwnsArena) : nullptr;
}

bool TXMLElement::InArena(const TXMLElementArena& arena) const {
    return ArenaWordOf(const_cast<TXMLElement*>(this)) == reinterpret_cast<TArenaWord>(&arena);
}

void TXMLElement::DropChildrenWithArena(const TXMLElementArena& arena) {
    TXMLElement** const children = FChildren;
    const uint32_t count = FChildCount;
    FChildren = nullptr;
    FChildCount = 0;
    FChildRoom = 0;
    for (uint32_t i = 0; i < count; ++i) {
        TXMLElement* const element = children[i];
        if (!element->InArena(arena) || element->ClassType() != &TXMLElement::ClassInfo || element->OnDestroy) {
            delete element;
            continue;
        }
        // Its slot goes with the arena.
        element->DropChildrenWithArena(arena);
        element->DropAttributes();
    }
}

TXMLElementArena& TXMLElement::Arena() {
    // The element is the start of its object: its classes derive from it alone.
    TArenaWord& word = ArenaWordOf(this);
    if (word == 0)
        word = reinterpret_cast<TArenaWord>(new TXMLElementArena(sizeof(TConstructed<TXMLElement>) + kArenaWordSize)) |
               kOwnsArena;
    return *reinterpret_cast<TXMLElementArena*>(word & ~kOwnsArena);
}

} // namespace gorvik
