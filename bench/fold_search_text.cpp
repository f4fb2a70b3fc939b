// Folding the titles of a catalogue of 100 000 films, as the tab search does
// on the first keystroke into a list (and the name sort for every sort), against
// the plain lower-casing of the same titles. Titles mix English, Turkish,
// accented Latin and Greek words, in capitals and not.
#include "app/browse/content/fold_search_text.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tavelin;

constexpr int kTitles = 100000;

QStringList generatedTitles()
{
    static const QStringList words = {"Star", "Dark", "Night", "Çay", "İstanbul", "Love", "War", "Return", "Great", "Last", "Secret", "Gölge",
        "Amélie", "König", "River", "City", "Shadow", "Ocean", "Fire", "Winter", "Garden", "Família", "Señor", "Blue", "Road", "Hunter", "Dream",
        "ΟΔΟΣ", "Ταξίδι", "Άνεμος", "Straße", "ŞEHİR", "Ölüm", "HD", "4K", "The", "of", "and"};
    std::mt19937 random(20260115);
    std::uniform_int_distribution<int> word(0, static_cast<int>(words.size()) - 1);
    std::uniform_int_distribution<int> length(1, 5);
    QStringList titles;
    titles.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
        QStringList title;
        for (int n = length(random); n > 0; --n) title.append(words[word(random)]);
        QString text = title.join(u' ') + QStringLiteral(" (") + QString::number(1950 + i % 75) + u')';
        // A share of panels write every title in capitals.
        if (i % 4 == 0) text = text.toUpper();
        titles.append(text);
    }
    return titles;
}

const QStringList& titles()
{
    static const QStringList list = generatedTitles();
    return list;
}

void BM_FoldTitles(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& title : titles()) benchmark::DoNotOptimize(foldSearchText(title));
    }
    state.SetItemsProcessed(state.iterations() * kTitles);
}

void BM_LowerCaseTitles(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& title : titles()) benchmark::DoNotOptimize(title.toLower());
    }
    state.SetItemsProcessed(state.iterations() * kTitles);
}

BENCHMARK(BM_FoldTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerCaseTitles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
