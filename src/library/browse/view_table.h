#pragma once
// Texts owned elsewhere, each with a value, in two blocks of memory (no allocation per entry):
// the browser's tables over 100,000 paths or identifiers are built at every change of the library.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

struct NoViewValue {};

template <class V = NoViewValue>
class ViewTable {
public:
    ViewTable() = default;
    explicit ViewTable(size_t expected) { reserve(expected); }

    void reserve(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        if (capacity <= slots_.size()) return;
        slots_.assign(capacity, 0);
        entries_.reserve(expected);
        rehash();
    }
    // The value of the key, `value` when it was not there yet (then true). The texts must outlive
    // the table.
    std::pair<V*, bool> insert(std::string_view key, V value = {}) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) {
                entries_.emplace_back(key, std::move(value));
                slots_[i] = uint32_t(entries_.size());
                return {&entries_.back().second, true};
            }
            auto& e = entries_[slots_[i] - 1];
            if (e.first == key) return {&e.second, false};
        }
    }
    V* find(std::string_view key) {
        return const_cast<V*>(static_cast<const ViewTable&>(*this).find(key));
    }
    const V* find(std::string_view key) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = std::hash<std::string_view>{}(key) & mask; slots_[i] != 0; i = (i + 1) & mask) {
            const auto& e = entries_[slots_[i] - 1];
            if (e.first == key) return &e.second;
        }
        return nullptr;
    }
    size_t size() const { return entries_.size(); }

private:
    void grow() {
        slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
        rehash();
    }
    void rehash() {
        const size_t mask = slots_.size() - 1;
        for (size_t k = 0; k < entries_.size(); ++k) {
            size_t i = std::hash<std::string_view>{}(entries_[k].first) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = uint32_t(k + 1);
        }
    }

    std::vector<uint32_t> slots_;  // entry number + 1; 0 is free
    std::vector<std::pair<std::string_view, V>> entries_;
};

// An insert-only set of texts owned elsewhere.
using ViewSet = ViewTable<>;

}  // namespace sorvane
