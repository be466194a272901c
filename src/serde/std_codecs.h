/*
 * Maps optionals, sequences, string-keyed maps, tuples and pairs to JSON. Each codec has one write
 * and two reads, from a text Reader and from a parsed Value, and hands what it holds to Codec<T>,
 * so containers nest freely. Sequences and maps read each element into a fresh item and then move
 * it in, which calls for default-constructible element types. On the text side expect_open has to
 * run first, because the array and object loops take the opening bracket as given.
 */
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "serde/codec.h"
#include "serde/sequence.h"

namespace fernwick::serde {

/// A map from text that keeps its entries in the order they were read or added (the writer
/// follows that order). A repeated key keeps its first place and its last value.
template <class T>
struct OrderedMap {
  std::vector<std::pair<std::string, T>> entries;

  T* find(std::string_view key) {
    for (auto& [k, v] : entries) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  // A key not found is added at the end with the value T{}. The reference lasts until entries next
  // reallocates.
  T& operator[](std::string_view key) {
    if (T* found = find(key)) return *found;
    return entries.emplace_back(std::string(key), T{}).second;
  }
  bool empty() const { return entries.empty(); }
  size_t size() const { return entries.size(); }
  // Compares entries in order, so the same keys and values in another order are unequal.
  bool operator==(const OrderedMap&) const = default;
};

template <class T>
struct Codec<std::optional<T>> {
  static void write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  static void read(Reader& r, std::optional<T>& out) {
    // No JSON value but null starts with n, so this byte settles the choice and read_ident checks
    // the rest. Other input, the end of the text included, is left to Codec<T>.
    if (r.peek_ws() == 'n') {
      r.bump();
      r.read_ident("ull");
      out.reset();
      return;
    }
    // Drops the old value and hands the codec a newly constructed T, so nothing from an earlier
    // read carries over.
    Codec<T>::read(r, out.emplace());
  }
  static void read(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
    } else {
      Codec<T>::read(v, out.emplace());
    }
  }
};

namespace detail {

/// Room reserved ahead for a list read from a parsed value: at most 1 MiB of elements, however
/// long the array claims to be.
template <class T>
size_t cautious_reserve(size_t count) {
  // With 32-byte elements the cap is 1048576 / 32 = 32768: a count of 10 stays 10, a count of
  // 1000000 becomes 32768. Longer lists still read in full and grow as they go.
  return std::min(count, (size_t{1} << 20) / std::max<size_t>(sizeof(T), 1));
}

template <class Seq, class T = typename Seq::value_type>
struct SequenceCodec {
  static void write(Writer& w, const Seq& v) {
    w.put('[');
    bool first = true;
    for (const auto& item : v) {
      if (!first) w.put(',');
      first = false;
      Codec<T>::write(w, item);
    }
    w.put(']');
  }
  // Adds to what out already holds; nothing is cleared first.
  static void read(Reader& r, Seq& out) {
    expect_open(r, '[', "a sequence");
    read_array(r, [&] {
      T item{};
      Codec<T>::read(r, item);
      add(out, std::move(item));
    });
  }
  static void read(const Value& v, Seq& out) {
    if (!v.is_array()) throw Error(msg::invalid_type(v.describe(), "a sequence"));
    if constexpr (requires { out.reserve(size_t{}); }) {
      out.reserve(cautious_reserve<T>(v.as_array().size()));
    }
    for (const Value& element : v.as_array()) {
      T item{};
      Codec<T>::read(element, item);
      add(out, std::move(item));
    }
  }
  static void add(Seq& out, T&& item) {
    // push_back keeps order and repeats. A set goes through insert, which drops a repeat: with the
    // default ordering [3,1,3] becomes {1,3}.
    if constexpr (requires { out.push_back(std::move(item)); }) {
      out.push_back(std::move(item));
    } else {
      out.insert(std::move(item));
    }
  }
};

// T is a separate parameter so that a vector of pairs, which has no mapped_type, can be written as
// a map too.
template <class Map, class T = typename Map::mapped_type>
struct MapCodec {
  static void write(Writer& w, const Map& v) {
    w.put('{');
    bool first = true;
    for (const auto& [key, item] : v) {
      if (!first) w.put(',');
      first = false;
      w.string(key);
      w.put(':');
      Codec<T>::write(w, item);
    }
    w.put('}');
  }
  static void read(Reader& r, Map& out) {
    expect_open(r, '{', "a map");
    read_object(r, [&](std::string_view key) {
      T item{};
      Codec<T>::read(r, item);
      // A repeated key overwrites, so the last value wins. The key view still holds after the
      // value is read because read_object copies keys that sit in the scratch buffer.
      out[std::string(key)] = std::move(item);
    });
  }
  static void read(const Value& v, Map& out) {
    if (!v.is_object()) throw Error(msg::invalid_type(v.describe(), "a map"));
    for (const auto& member : v.as_object()) {
      T item{};
      Codec<T>::read(member.value, item);
      out[member.key] = std::move(item);
    }
  }
};

}  // namespace detail

template <class T, class A>
struct Codec<std::vector<T, A>> : detail::SequenceCodec<std::vector<T, A>> {};
template <class T, class C, class A>
struct Codec<std::set<T, C, A>> : detail::SequenceCodec<std::set<T, C, A>> {};

template <class T, class C, class A>
struct Codec<std::map<std::string, T, C, A>> : detail::MapCodec<std::map<std::string, T, C, A>> {};
template <class T, class H, class E, class A>
struct Codec<std::unordered_map<std::string, T, H, E, A>>
    : detail::MapCodec<std::unordered_map<std::string, T, H, E, A>> {};
template <class T>
struct Codec<OrderedMap<T>> {
  static void write(Writer& w, const OrderedMap<T>& v) {
    // Just write is used from this MapCodec. Its reads index by key, which a vector cannot do, but
    // unused members of a class template are not instantiated.
    detail::MapCodec<std::vector<std::pair<std::string, T>>, T>::write(w, v.entries);
  }
  static void read(Reader& r, OrderedMap<T>& out) {
    detail::expect_open(r, '{', "a map");
    // Starts from the entries already in out, so reading into a filled map updates those keys in
    // place.
    Places places = index(out);
    detail::read_object(r, [&](std::string_view key) {
      T item{};
      Codec<T>::read(r, item);
      put(out, places, key, std::move(item));
    });
  }
  static void read(const Value& v, OrderedMap<T>& out) {
    if (!v.is_object()) throw Error(msg::invalid_type(v.describe(), "a map"));
    Places places = index(out);
    for (const auto& member : v.as_object()) {
      T item{};
      Codec<T>::read(member.value, item);
      put(out, places, member.key, std::move(item));
    }
  }

 private:
  // Where each key stands, so that a large object reads in linear time (find() is a scan).
  using Places = std::unordered_map<std::string, size_t>;
  static Places index(const OrderedMap<T>& map) {
    Places places;
    // try_emplace keeps the first place of a repeated key, in line with find().
    for (size_t i = 0; i < map.entries.size(); ++i) places.try_emplace(map.entries[i].first, i);
    return places;
  }
  static void put(OrderedMap<T>& map, Places& places, std::string_view key, T&& item) {
    // The size before the append is the index the new entry will get. Keys a, b, a give places 0
    // and 1; the third finds a at 0 and replaces its value, leaving the order a, b.
    const auto [place, fresh] = places.try_emplace(std::string(key), map.entries.size());
    if (fresh) {
      map.entries.emplace_back(std::string(key), std::move(item));
    } else {
      map.entries[place->second].second = std::move(item);
    }
  }
};

/// Pairs and tuples are fixed-length arrays: [first, second, ...].
template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  static constexpr size_t N = sizeof...(Ts);
  using Tuple = std::tuple<Ts...>;

  static const std::string& expecting() {
    static const std::string text = "a tuple of size " + std::to_string(N);
    return text;
  }
  static void write(Writer& w, const Tuple& v) {
    w.put('[');
    std::apply(
        [&](const auto&... items) {
          size_t i = 0;
          ((w.raw(i++ == 0 ? "" : ","),
            Codec<std::remove_cvref_t<decltype(items)>>::write(w, items)),
           ...);
        },
        v);
    w.put(']');
  }
  static void read(Reader& r, Tuple& out) {
    detail::expect_open(r, '[', expecting());
    r.enter();
    r.bump();
    try {
      bool first = true;
      size_t i = 0;
      std::apply(
          [&](auto&... items) {
            (([&] {
               // Too few elements: i counts those read so far, so [1] for a tuple of two reports
               // length 1. The closing bracket is consumed first, which places the failure on it.
               if (!r.next_element(first)) {
                 r.bump();
                 r.fail_here(msg::invalid_length(i, expecting()));
               }
               Codec<std::remove_cvref_t<decltype(items)>>::read(r, items);
               ++i;
             }()),
             ...);
          },
          out);
    } catch (detail::Unplaced& failure) {
      r.settle_array();
      r.fail_here(failure.message);
    }
    r.end_fixed_array();
    r.leave();
  }
  static void read(const Value& v, Tuple& out) {
    if (!v.is_array()) throw Error(msg::invalid_type(v.describe(), expecting()));
    const auto& items = v.as_array();
    size_t i = 0;
    std::apply(
        [&](auto&... parts) {
          (([&] {
             if (i >= items.size()) throw Error(msg::invalid_length(i, expecting()));
             Codec<std::remove_cvref_t<decltype(parts)>>::read(items[i], parts);
             ++i;
           }()),
           ...);
        },
        out);
    // Reports the full count, and does so after the first N items have been read, so a failure in
    // one of those comes first.
    if (items.size() > N) throw Error(msg::invalid_length(items.size(), "fewer elements in array"));
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.put('[');
    Codec<A>::write(w, v.first);
    w.put(',');
    Codec<B>::write(w, v.second);
    w.put(']');
  }
  static void read(Reader& r, std::pair<A, B>& out) {
    // Going through a tuple of two shares its length checks and messages. out is assigned at the
    // end, so a failed read leaves it as it was.
    std::tuple<A, B> t;
    Codec<std::tuple<A, B>>::read(r, t);
    out = {std::move(std::get<0>(t)), std::move(std::get<1>(t))};
  }
  static void read(const Value& v, std::pair<A, B>& out) {
    std::tuple<A, B> t;
    Codec<std::tuple<A, B>>::read(v, t);
    out = {std::move(std::get<0>(t)), std::move(std::get<1>(t))};
  }
};

}  // namespace fernwick::serde
