// Checked storage: vectors and matrices indexed from 1, every subscript
// tested against the bounds, so that an index outside them ends the run with
// the error stop instead of touching other data.  Storage starts at zero,
// the value every store holds when a program starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errorstop.h"

namespace kx {

// "Index 5001 outside the bounds 1 to 5000 of X".
inline std::string boundsText(const char* name, long index, long lo, long hi) {
    return "Index " + std::to_string(index) + " outside the bounds " + std::to_string(lo) + " to " +
           std::to_string(hi) + " of " + name;
}

[[noreturn]] inline void outOfBounds(const char* name, long index, long lo, long hi) {
    errorStop(ErrorCode::Bounds, boundsText(name, index, lo, hi));
}

// The same fault where the user's data or answers reach it: reported in
// `words` (what the bound is to the user: the cases a program takes, the
// levels of a factor), with the index and the array as the detail.
[[noreturn]] inline void outOfBounds(std::string_view words, const char* name, long index, long lo, long hi) {
    errorStop(ErrorCode::Bounds, words, boundsText(name, index, lo, hi));
}

// A checked view of n consecutive elements, indexed 1..n.
template <class T>
class Span {
public:
    Span(const char* name, T* p, int n) : name_(name), p_(p), n_(n) {}
    T& operator()(int i) const {
        if (i < 1 || i > n_) outOfBounds(name_, i, 1, n_);
        return p_[i - 1];
    }
    int size() const { return n_; }
    T* data() const { return p_; }
    // Elements first..first+n-1 as a vector of their own.
    Span sub(int first, int n) const {
        if (n > 0 && (first < 1 || first + n - 1 > n_)) outOfBounds(name_, first + n - 1, 1, n_);
        return Span(name_, p_ + (first - 1), n);
    }

private:
    const char* name_;
    T* p_;
    int n_;
};

// A vector of fixed length, indexed 1..n.
template <class T>
class Vec {
public:
    Vec(const char* name, int n) : name_(name), v_(static_cast<std::size_t>(n < 0 ? 0 : n)) {}
    T& operator()(int i) {
        if (i < 1 || i > size()) outOfBounds(name_, i, 1, size());
        return v_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i) const {
        if (i < 1 || i > size()) outOfBounds(name_, i, 1, size());
        return v_[static_cast<std::size_t>(i - 1)];
    }
    int size() const { return static_cast<int>(v_.size()); }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    const char* name() const { return name_; }
    operator Span<T>() { return Span<T>(name_, v_.data(), size()); }  // NOLINT
    Span<T> sub(int first, int n) { return Span<T>(*this).sub(first, n); }

private:
    const char* name_;
    std::vector<T> v_;
};

// A matrix of fixed shape, indexed (1..rows, 1..cols), stored column by
// column so that a column can be handed on as a vector.
template <class T>
class Mat {
public:
    Mat(const char* name, int rows, int cols)
        : name_(name), rows_(rows), cols_(cols), v_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}
    T& operator()(int i, int j) {
        check(i, j);
        return v_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i, int j) const {
        check(i, j);
        return v_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(i - 1)];
    }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    Span<T> column(int j) {
        if (j < 1 || j > cols_) outOfBounds(name_, j, 1, cols_);
        return Span<T>(name_, v_.data() + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows_), rows_);
    }
    T* data() { return v_.data(); }
    const char* name() const { return name_; }

private:
    void check(int i, int j) const {
        if (i < 1 || i > rows_) outOfBounds(name_, i, 1, rows_);
        if (j < 1 || j > cols_) outOfBounds(name_, j, 1, cols_);
    }
    const char* name_;
    int rows_, cols_;
    std::vector<T> v_;
};

// A table of fixed shape with three subscripts, each from 1; the first
// subscript runs fastest in storage.
template <class T>
class Cube {
public:
    Cube(const char* name, int n1, int n2, int n3)
        : name_(name),
          n1_(n1),
          n2_(n2),
          n3_(n3),
          v_(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3)) {}
    T& operator()(int i, int j, int k) { return v_[index(i, j, k)]; }
    const T& operator()(int i, int j, int k) const { return v_[index(i, j, k)]; }
    T* data() { return v_.data(); }
    const char* name() const { return name_; }

private:
    std::size_t index(int i, int j, int k) const {
        if (i < 1 || i > n1_) outOfBounds(name_, i, 1, n1_);
        if (j < 1 || j > n2_) outOfBounds(name_, j, 1, n2_);
        if (k < 1 || k > n3_) outOfBounds(name_, k, 1, n3_);
        return (static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(n2_) + static_cast<std::size_t>(j - 1)) *
                   static_cast<std::size_t>(n1_) +
               static_cast<std::size_t>(i - 1);
    }
    const char* name_;
    int n1_, n2_, n3_;
    std::vector<T> v_;
};

}  // namespace kx
