#pragma once
// An ordered map whose copies share their entries: the entries sit, sorted, in chunks of pointers.
// A copy shares every chunk; a change through a copy copies the one chunk of pointers and the one
// entry it reaches, so changing one entry of a copy of a large map costs what one entry costs, and
// the copy it came from is untouched. Used like std::map, with one difference: an insertion or an
// erasure invalidates iterators (a returned iterator is valid).
//
// Reaching an entry through a non-const map or iterator makes it the map's own (a copy when it is
// shared), so read through a const map where nothing is to change.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorvane {

template <class K, class V>
class SharedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using size_type = size_t;
    static constexpr size_t chunkSize = 128;

private:
    using Node = std::shared_ptr<value_type>;
    using Chunk = std::vector<Node>;

    template <bool Const>
    class Iter {
        using Map = std::conditional_t<Const, const SharedMap, SharedMap>;

    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = SharedMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;

        Iter() = default;
        Iter(Map* m, size_t c, size_t p) : m_(m), c_(c), p_(p) {}
        template <bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& o) : m_(o.m_), c_(o.c_), p_(o.p_) {}

        reference operator*() const {
            if constexpr (Const) return *(*m_->chunks_[c_])[p_];
            else return m_->own(c_, p_);
        }
        pointer operator->() const { return &**this; }
        Iter& operator++() {
            if (++p_ == m_->chunks_[c_]->size()) {
                ++c_;
                p_ = 0;
            }
            return *this;
        }
        Iter operator++(int) {
            Iter i = *this;
            ++*this;
            return i;
        }
        Iter& operator--() {
            if (p_ == 0) {
                --c_;
                p_ = m_->chunks_[c_]->size() - 1;
            } else {
                --p_;
            }
            return *this;
        }
        Iter operator--(int) {
            Iter i = *this;
            --*this;
            return i;
        }
        bool operator==(const Iter& o) const { return c_ == o.c_ && p_ == o.p_; }

    private:
        friend class SharedMap;
        friend class Iter<!Const>;
        Map* m_ = nullptr;
        size_t c_ = 0, p_ = 0;  // the end is one past the last chunk, at place 0
    };

public:
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    SharedMap() = default;
    SharedMap(std::initializer_list<value_type> values) {
        for (const auto& v : values) insert(v);
    }
    SharedMap& operator=(std::initializer_list<value_type> values) {
        clear();
        for (const auto& v : values) insert(v);
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }

    iterator begin() { return {this, 0, 0}; }
    iterator end() { return {this, chunks_.size(), 0}; }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, chunks_.size(), 0}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    const_iterator find(const K& key) const {
        auto [c, p] = place(key);
        return found(c, p, key) ? const_iterator(this, c, p) : end();
    }
    iterator find(const K& key) {
        auto [c, p] = place(key);
        return found(c, p, key) ? iterator(this, c, p) : end();
    }
    size_t count(const K& key) const { return find(key) == end() ? 0 : 1; }
    bool contains(const K& key) const { return find(key) != end(); }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("SharedMap::at");
        return it->second;
    }
    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("SharedMap::at");
        return it->second;
    }
    V& operator[](const K& key) { return try_emplace(key).first->second; }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
        auto [c, p] = place(key);
        if (found(c, p, key)) return {iterator(this, c, p), false};
        return {put(c, p, std::make_shared<value_type>(std::piecewise_construct, std::forward_as_tuple(key),
                                                       std::forward_as_tuple(std::forward<Args>(args)...))),
                true};
    }
    template <class KK, class VV>
    std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
        return insert(value_type(std::forward<KK>(key), std::forward<VV>(value)));
    }
    std::pair<iterator, bool> insert(value_type value) {
        auto [c, p] = place(value.first);
        if (found(c, p, value.first)) return {iterator(this, c, p), false};
        return {put(c, p, std::make_shared<value_type>(std::move(value))), true};
    }
    template <class VV>
    std::pair<iterator, bool> insert_or_assign(const K& key, VV&& value) {
        auto [c, p] = place(key);
        if (found(c, p, key)) {
            own(c, p).second = std::forward<VV>(value);
            return {iterator(this, c, p), false};
        }
        return {put(c, p, std::make_shared<value_type>(key, std::forward<VV>(value))), true};
    }
    template <class VV>
    iterator insert_or_assign(const_iterator, const K& key, VV&& value) {
        return insert_or_assign(key, std::forward<VV>(value)).first;
    }

    size_t erase(const K& key) {
        auto it = find(key);
        if (it == end()) return 0;
        erase(it);
        return 1;
    }
    iterator erase(const_iterator it) {
        const size_t c = it.c_, p = it.p_;
        Chunk& chunk = ownChunk(c);
        chunk.erase(chunk.begin() + std::ptrdiff_t(p));
        --size_;
        if (chunk.empty()) {
            chunks_.erase(chunks_.begin() + std::ptrdiff_t(c));
            return {this, c, 0};
        }
        if (p == chunk.size()) return {this, c + 1, 0};
        return {this, c, p};
    }
    iterator erase(iterator it) { return erase(const_iterator(it)); }

    // Equal entries in the same order; shared chunks and entries compare without reading them.
    bool operator==(const SharedMap& o) const {
        return equalBy(o, [](const value_type& a, const value_type& b) { return a == b; });
    }
    // The same with entries compared by `same` (an entry shared by both is the same without asking).
    template <class Same>
    bool equalBy(const SharedMap& o, Same same) const {
        if (size_ != o.size_) return false;
        bool sameShape = chunks_.size() == o.chunks_.size();
        for (size_t c = 0; c < chunks_.size() && sameShape; ++c) sameShape = chunks_[c]->size() == o.chunks_[c]->size();
        if (sameShape) {
            for (size_t c = 0; c < chunks_.size(); ++c) {
                if (chunks_[c] == o.chunks_[c]) continue;
                const Chunk& a = *chunks_[c];
                const Chunk& b = *o.chunks_[c];
                for (size_t k = 0; k < a.size(); ++k)
                    if (a[k] != b[k] && !same(*a[k], *b[k])) return false;
            }
            return true;
        }
        auto j = o.begin();
        for (auto i = begin(); i != end(); ++i, ++j)
            if (&*i != &*j && !same(*i, *j)) return false;
        return true;
    }

    // Whether entry `it` of this map is the very entry `jt` of another (shared, so equal).
    static bool sameEntry(const const_iterator& it, const const_iterator& jt) { return &*it == &*jt; }

private:
    // The chunk and place where `key` is or would go.
    std::pair<size_t, size_t> place(const K& key) const {
        if (chunks_.empty()) return {0, 0};
        // The first chunk whose last key is not below `key`.
        size_t lo = 0, hi = chunks_.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (chunks_[mid]->back()->first < key) lo = mid + 1;
            else hi = mid;
        }
        if (lo == chunks_.size()) return {lo - 1, chunks_.back()->size()};  // after every key
        const Chunk& chunk = *chunks_[lo];
        auto at = std::lower_bound(chunk.begin(), chunk.end(), key,
                                   [](const Node& n, const K& k) { return n->first < k; });
        return {lo, size_t(at - chunk.begin())};
    }
    bool found(size_t c, size_t p, const K& key) const {
        return c < chunks_.size() && p < chunks_[c]->size() && !(key < (*chunks_[c])[p]->first) &&
               !((*chunks_[c])[p]->first < key);
    }
    // Puts a new entry at chunk `c`, place `p`, splitting a full chunk.
    iterator put(size_t c, size_t p, Node node) {
        ++size_;
        if (chunks_.empty()) {
            chunks_.push_back(std::make_shared<Chunk>());
            chunks_.back()->reserve(chunkSize);
            chunks_.back()->push_back(std::move(node));
            return {this, 0, 0};
        }
        if (chunks_[c]->size() >= chunkSize) {
            // Appending after the last key (as a sorted load does) starts a new chunk; else halves.
            if (c + 1 == chunks_.size() && p == chunks_[c]->size()) {
                auto fresh = std::make_shared<Chunk>();
                fresh->reserve(chunkSize);
                fresh->push_back(std::move(node));
                chunks_.push_back(std::move(fresh));
                return {this, c + 1, 0};
            }
            const Chunk& full = *chunks_[c];
            const size_t half = full.size() / 2;
            auto second = std::make_shared<Chunk>(full.begin() + std::ptrdiff_t(half), full.end());
            auto first = std::make_shared<Chunk>(full.begin(), full.begin() + std::ptrdiff_t(half));
            chunks_[c] = std::move(first);
            chunks_.insert(chunks_.begin() + std::ptrdiff_t(c + 1), std::move(second));
            if (p > half) {
                ++c;
                p -= half;
            }
        }
        Chunk& chunk = ownChunk(c);
        chunk.insert(chunk.begin() + std::ptrdiff_t(p), std::move(node));
        return {this, c, p};
    }
    // Only this map can reach a chunk or entry it alone holds, so the count cannot rise behind
    // its back.
    Chunk& ownChunk(size_t c) {
        std::shared_ptr<Chunk>& chunk = chunks_[c];
        if (chunk.use_count() != 1) {
            auto copy = std::make_shared<Chunk>();
            copy->reserve(std::max(chunkSize, chunk->size()));
            copy->assign(chunk->begin(), chunk->end());
            chunk = std::move(copy);
        }
        return *chunk;
    }
    value_type& own(size_t c, size_t p) {
        Node& node = ownChunk(c)[p];
        if (node.use_count() != 1) node = std::make_shared<value_type>(*node);
        return *node;
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    size_t size_ = 0;
};

}  // namespace sorvane
