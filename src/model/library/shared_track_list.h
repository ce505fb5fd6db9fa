#pragma once
// The model's track list: each track a shared immutable record, the records in chunks of pointers.
// A copy shares every chunk; changing one track copies one chunk of pointers and makes one record,
// so an edit costs the same in a library of any size, and a reader holding an older list (a pane's
// build, the saver, an export) is untouched. An unchanged track keeps its record, so readers may
// tell an unchanged track by the record's address.
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "model/library/library_track.h"

namespace sorvane {

class SharedTrackList {
public:
    using Record = std::shared_ptr<const LibraryTrack>;
    static constexpr size_t chunkSize = 256;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LibraryTrack;
        using difference_type = std::ptrdiff_t;
        using pointer = const LibraryTrack*;
        using reference = const LibraryTrack&;

        const_iterator() = default;
        const_iterator(const SharedTrackList* list, size_t i) : list_(list), i_(i) {}
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        reference operator[](difference_type n) const { return (*list_)[size_t(difference_type(i_) + n)]; }
        const_iterator& operator++() { ++i_; return *this; }
        const_iterator operator++(int) { const_iterator c = *this; ++i_; return c; }
        const_iterator& operator--() { --i_; return *this; }
        const_iterator operator--(int) { const_iterator c = *this; --i_; return c; }
        const_iterator& operator+=(difference_type n) { i_ = size_t(difference_type(i_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { i_ = size_t(difference_type(i_) - n); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.i_) - difference_type(b.i_);
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        std::strong_ordering operator<=>(const const_iterator& o) const { return i_ <=> o.i_; }

    private:
        const SharedTrackList* list_ = nullptr;
        size_t i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = LibraryTrack;
    using size_type = size_t;
    using reference = const LibraryTrack&;
    using const_reference = const LibraryTrack&;

    SharedTrackList() = default;
    explicit SharedTrackList(std::vector<LibraryTrack> tracks) {
        for (auto& t : tracks) push_back(std::move(t));
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const LibraryTrack& operator[](size_t i) const { return *record(i); }
    const LibraryTrack& front() const { return (*this)[0]; }
    const LibraryTrack& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    // The shared record of track `i`: the same address as long as the track does not change.
    const Record& record(size_t i) const { return (*chunks_[i / chunkSize])[i % chunkSize]; }

    // Replaces track `i`; only its chunk of pointers is copied when another list shares it.
    void set(size_t i, LibraryTrack track) { set(i, std::make_shared<const LibraryTrack>(std::move(track))); }
    void set(size_t i, Record record) {
        if (i >= size_ || !record) return;
        own(i / chunkSize)[i % chunkSize] = std::move(record);
    }
    void push_back(LibraryTrack track) { push_back(std::make_shared<const LibraryTrack>(std::move(track))); }
    void push_back(Record record) {
        if (!record) return;
        if (size_ % chunkSize == 0) {
            chunks_.push_back(std::make_shared<Chunk>());
            chunks_.back()->reserve(chunkSize);
        }
        own(chunks_.size() - 1).push_back(std::move(record));
        ++size_;
    }

    // A plain copy of the tracks (costs the whole list: for callers that rebuild it as a whole).
    std::vector<LibraryTrack> toVector() const { return std::vector<LibraryTrack>(begin(), end()); }
    operator std::vector<LibraryTrack>() const { return toVector(); }

    // Equal tracks in the same order; shared chunks and records compare without reading them.
    bool operator==(const SharedTrackList& o) const {
        if (size_ != o.size_) return false;
        for (size_t c = 0; c < chunks_.size(); ++c) {
            if (chunks_[c] == o.chunks_[c]) continue;
            const Chunk& a = *chunks_[c];
            const Chunk& b = *o.chunks_[c];
            for (size_t k = 0; k < a.size(); ++k)
                if (a[k] != b[k] && !(*a[k] == *b[k])) return false;
        }
        return true;
    }
    bool operator==(const std::vector<LibraryTrack>& o) const {
        if (size_ != o.size()) return false;
        for (size_t i = 0; i < size_; ++i)
            if (!((*this)[i] == o[i])) return false;
        return true;
    }

private:
    using Chunk = std::vector<Record>;
    // The chunk, copied first when another list shares it. Only this list can reach a chunk it
    // alone holds, so the count cannot rise behind its back.
    Chunk& own(size_t c) {
        std::shared_ptr<Chunk>& chunk = chunks_[c];
        if (chunk.use_count() != 1) {
            auto copy = std::make_shared<Chunk>();
            copy->reserve(chunkSize);
            copy->assign(chunk->begin(), chunk->end());
            chunk = std::move(copy);
        }
        return *chunk;
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    size_t size_ = 0;
};

}  // namespace sorvane
