// Lookups in the framework's dictionary against the standard maps, for integer and text keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/XDictionary.h"

namespace {

// Times lookups, and whole rounds of inserts and removals, in XIntDictionary and XStringDictionary
// beside the standard maps. The key builders use constant seeds, so the containers compared at one
// size work on the same keys. A lookup benchmark fills its container once, outside the timed loop,
// and LookupLoop then asks for keys that are all present. The insert-and-remove pair builds and
// empties a container inside each iteration instead.
std::vector<int32> IntKeys(size_t n) {
    std::vector<int32> keys(n);
    std::mt19937 rng(7);
    // The mask clears the top bit, so keys run from 0 to INT32_MAX. Nothing rules out duplicates,
    // so a container may hold fewer entries than there are keys.
    for (size_t i = 0; i < n; ++i) keys[i] = static_cast<int32>(rng() & 0x7FFFFFFF);
    return keys;
}

// Registry-like names: "gui\lockwindow17" and the like.
std::vector<std::string> TextKeys(size_t n) {
    static const char* stems[] = {"gui\\lockwindow", "command.", "font arial ", "port ", "template_const_"};
    std::vector<std::string> keys(n);
    // 7919 and 100003 share no factor, so the numbers, and the keys with them, are distinct while
    // i is below 100003. For i = 13, 102947 % 100003 is 2944 and the key is "port 2944".
    for (size_t i = 0; i < n; ++i) keys[i] = std::string(stems[i % 5]) + std::to_string(i * 7919 % 100003);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    return keys;
}

// The order in which keys are looked up: every key, shuffled.
template <typename T>
std::vector<T> Probes(const std::vector<T>& keys) {
    std::vector<T> probes = keys;
    std::shuffle(probes.begin(), probes.end(), std::mt19937(3));
    return probes;
}

// Looks the probes up one per iteration, round and round.
template <typename T, typename Lookup>
void LookupLoop(benchmark::State& state, const std::vector<T>& probes, Lookup lookup) {
    size_t i = 0;
    for (auto _ : state) {
        // Without DoNotOptimize the compiler could drop a lookup whose result nobody uses.
        benchmark::DoNotOptimize(lookup(probes[i]));
        // Wrapping by comparison keeps a division out of the timed loop. The probes must not be
        // empty, because probes[0] is read before this check.
        if (++i == probes.size()) i = 0;
    }
}

// A standard map holding every key.
template <typename Map>
std::unique_ptr<Map> FilledMap(const std::vector<typename Map::key_type>& keys) {
    auto m = std::make_unique<Map>();
    // The map's own address is just a handy non-null value.
    for (const auto& k : keys) (*m)[k] = m.get();
    return m;
}

template <typename Map>
void StdMapLookups(benchmark::State& state, const std::vector<typename Map::key_type>& keys) {
    const auto m = FilledMap<Map>(keys);
    // The iterator is followed without a check against end(), which holds because Probes only
    // reorders the keys the map was filled with.
    LookupLoop(state, Probes(keys), [&](const auto& key) { return m->find(key)->second; });
}

void BM_IntXDictionary(benchmark::State& state) {
    const auto keys = IntKeys(state.range(0));
    XIntDictionary d;
    // The value must not be null: Insert stores nothing for a new key with a null value.
    for (int32 k : keys) d.Insert(k, &d);
    LookupLoop(state, Probes(keys), [&](int32 key) { return d.Find(key); });
}

void BM_IntStdMap(benchmark::State& state) {
    StdMapLookups<std::map<int32, void*>>(state, IntKeys(state.range(0)));
}

void BM_IntStdUnorderedMap(benchmark::State& state) {
    StdMapLookups<std::unordered_map<int32, void*>>(state, IntKeys(state.range(0)));
}

void BM_TextXDictionary(benchmark::State& state) {
    const auto keys = TextKeys(state.range(0));
    XStringDictionary d;
    for (const std::string& k : keys) d.Insert(k.c_str(), &d);
    LookupLoop(state, Probes(keys), [&](const std::string& key) { return d.Find(key.c_str()); });
}

void BM_TextStdMap(benchmark::State& state) {
    StdMapLookups<std::map<std::string, void*>>(state, TextKeys(state.range(0)));
}

void BM_TextStdUnorderedMap(benchmark::State& state) {
    StdMapLookups<std::unordered_map<std::string, void*>>(state, TextKeys(state.range(0)));
}

// Lookups from a C string, as the framework's callers make them: the standard maps must
// build a std::string key for each lookup.
void BM_TextStdMapFromCString(benchmark::State& state) {
    const auto keys = TextKeys(state.range(0));
    const auto m = FilledMap<std::map<std::string, void*>>(keys);
    // Going through c_str() drops the known length, so the constructor has to scan for the
    // terminator as it would for a plain C string.
    LookupLoop(state, Probes(keys), [&](const std::string& key) { return m->find(std::string(key.c_str()))->second; });
}

// Insert and remove in random order (the rebuilds included).
void BM_IntXDictionaryInsertRemove(benchmark::State& state) {
    const auto keys = IntKeys(state.range(0));
    for (auto _ : state) {
        // Declared inside the loop, so construction and destruction are timed too.
        XIntDictionary d;
        for (int32 k : keys) d.Insert(k, &d);
        for (int32 k : keys) d.Remove(k);
    }
    // Each key counts once per iteration, so the rate is in insert-and-remove pairs.
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_IntStdMapInsertRemove(benchmark::State& state) {
    const auto keys = IntKeys(state.range(0));
    for (auto _ : state) {
        std::map<int32, void*> m;
        for (int32 k : keys) m[k] = &m;
        for (int32 k : keys) m.erase(k);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

}  // namespace

// The argument arrives as state.range(0), the number of keys to build.
BENCHMARK(BM_IntXDictionary)->Arg(100)->Arg(10000);
BENCHMARK(BM_IntStdMap)->Arg(100)->Arg(10000);
BENCHMARK(BM_IntStdUnorderedMap)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextXDictionary)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextStdMap)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextStdMapFromCString)->Arg(100)->Arg(10000);
BENCHMARK(BM_TextStdUnorderedMap)->Arg(100)->Arg(10000);
BENCHMARK(BM_IntXDictionaryInsertRemove)->Arg(100)->Arg(10000);
BENCHMARK(BM_IntStdMapInsertRemove)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
