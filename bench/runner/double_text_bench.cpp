// Nanoseconds per double of the table writer's writeDouble against the form it
// replaced (whole numbers as integers, short decimals of up to 8 places tried,
// else std::to_chars) and against std::to_chars, fmt's format_to and its
// Dragonbox step alone, on the columns of the numeric bench file (i * 0.001 + 0.5;
// float((i % 1000) / 8); its integer columns), on random finite doubles, and on
// the double column's values that take the general path. Each call writes where
// the last ended, as a row's cells are written.
//
//   double_text_bench [--benchmark_filter=...]     (pin it: taskset -c 7 ...)
#include "tablewriter/doubletext.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <random>
#include <vector>

namespace
{
namespace previous
{
const double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
const uint64_t integerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

char* writeShortDecimal(char* out, double value)
{
    if (!(std::fabs(value) >= 0.01 && std::fabs(value) < 1e15))
        return nullptr;
    for (int k = 1; k <= 8; ++k)
    {
        const double scaled = value * powersOfTen[k];
        if (!(std::fabs(scaled) < 1e15))
            return nullptr;
        const double nearest = (scaled + 6755399441055744.0) - 6755399441055744.0;
        if (!(std::fabs(scaled - nearest) <= std::fabs(scaled) * 0x1p-40) || nearest / powersOfTen[k] != value)
            continue;
        int64_t m = int64_t(nearest);
        if (m < 0)
        {
            *out++ = '-';
            m = -m;
        }
        const uint64_t unit = integerPowersOfTen[k];
        out = std::to_chars(out, out + 16, uint64_t(m) / unit).ptr;
        uint64_t fraction = uint64_t(m) % unit;
        int places = k;
        while (fraction % 10 == 0)
        {
            fraction /= 10;
            --places;
        }
        *out = '.';
        char* end = out + 1 + places;
        for (char* p = end; p > out + 1;)
        {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        return end;
    }
    return nullptr;
}

char* writeDouble(char* out, double value)
{
    if (std::fabs(value) < 9007199254740992.0)
    {
        const int64_t whole = int64_t(value);
        if (double(whole) == value)
        {
            if (whole == 0 && std::signbit(value))
                *out++ = '-';
            return std::to_chars(out, out + doubleRoom, whole).ptr;
        }
        if (char* end = writeShortDecimal(out, value))
            return end;
    }
    if (std::isnan(value))
        return static_cast<char*>(std::memcpy(out, "NaN", 3)) + 3;
    if (std::isinf(value))
    {
        if (value < 0)
            *out++ = '-';
        return static_cast<char*>(std::memcpy(out, "Infinity", 8)) + 8;
    }
    return std::to_chars(out, out + doubleRoom, value).ptr;
}
} // namespace previous

constexpr size_t valueCount = 1 << 16;

std::vector<double> doubleColumn()
{
    std::vector<double> values;
    for (size_t i = 0; i < valueCount; ++i)
        values.push_back(double(i * 76) * 0.001 + 0.5); // spread over the file's 5,000,000 records
    return values;
}

std::vector<double> floatColumn()
{
    std::vector<double> values;
    for (size_t i = 0; i < valueCount; ++i)
        values.push_back(double(float(i % 1000) / 8.0f));
    return values;
}

// The double column's values whose shortest text has more than 8 places (a
// fifth of them), which take the general path.
std::vector<double> longDecimals()
{
    std::vector<double> values;
    for (int64_t i = 0; values.size() < valueCount; ++i)
    {
        const double value = double(i % 5000000) * 0.001 + 0.5;
        char text[doubleRoom];
        const char* end = std::to_chars(text, text + sizeof text, value).ptr;
        const char* point = std::find(static_cast<const char*>(text), end, '.');
        if (end - point > 9)
            values.push_back(value);
    }
    return values;
}

// The whole numbers of a record, as the file's integer columns hold them.
std::vector<double> wholeNumbers()
{
    std::vector<double> values;
    for (int64_t i = 0; values.size() < valueCount; i += 76)
        for (const int64_t n : {i, i * 7919, i % 3, i & 255, i % 30000 - 15000})
            values.push_back(double(n));
    values.resize(valueCount);
    return values;
}

std::vector<double> randomDoubles()
{
    std::mt19937_64 random(8);
    std::vector<double> values;
    while (values.size() < valueCount)
    {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, 8);
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

template<typename Write>
void run(benchmark::State& state, const std::vector<double>& values, Write write)
{
    char room[doubleRoom * 64];
    size_t i = 0;
    for (auto _ : state)
    {
        char* p = room;
        for (int k = 0; k < 64; ++k)
            p = write(p, values[(i + size_t(k)) % valueCount]);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        i = (i + 64) % valueCount;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
    state.counters["ns/double"] =
        benchmark::Counter(double(state.iterations()) * 64, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::vector<double>& column(int which)
{
    static const std::vector<double> columns[] = {doubleColumn(), floatColumn(), randomDoubles(), wholeNumbers(),
                                                  longDecimals()};
    return columns[which];
}

void newWriteDouble(benchmark::State& state)
{
    run(state, column(int(state.range(0))), [](char* out, double value) { return writeDouble(out, value); });
}

void previousWriteDouble(benchmark::State& state)
{
    run(state, column(int(state.range(0))), previous::writeDouble);
}

void toChars(benchmark::State& state)
{
    run(state, column(int(state.range(0))),
        [](char* out, double value) { return std::to_chars(out, out + doubleRoom, value).ptr; });
}

void fmtCompiled(benchmark::State& state)
{
    run(state, column(int(state.range(0))), [](char* out, double value) { return fmt::format_to(out, FMT_COMPILE("{}"), value); });
}

void fmtDragonboxOnly(benchmark::State& state)
{
    run(state, column(int(state.range(0))), [](char* out, double value) {
        const auto decimal = fmt::detail::dragonbox::to_decimal(value);
        std::memcpy(out, &decimal.significand, 8);
        return out + (decimal.exponent & 7);
    });
}

void integersToChars(benchmark::State& state)
{
    run(state, column(3), [](char* out, double value) { return std::to_chars(out, out + doubleRoom, int64_t(value)).ptr; });
}

void integersFormatInt(benchmark::State& state)
{
    run(state, column(3), [](char* out, double value) {
        const fmt::format_int text{int64_t(value)};
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    });
}
} // namespace

// 0: the double column, 1: the float column, 2: random finite doubles, 3: the
// integer columns, 4: the double column's values of more than 8 places.
BENCHMARK(previousWriteDouble)->ArgName("column")->DenseRange(0, 4);
BENCHMARK(newWriteDouble)->ArgName("column")->DenseRange(0, 4);
BENCHMARK(toChars)->ArgName("column")->DenseRange(0, 4);
BENCHMARK(fmtCompiled)->ArgName("column")->DenseRange(0, 4);
BENCHMARK(fmtDragonboxOnly)->ArgName("column")->DenseRange(0, 4);
BENCHMARK(integersToChars);
BENCHMARK(integersFormatInt);

BENCHMARK_MAIN();
