// Load() and Save() of the save record: the stream alone, and through the file.
#include "platform/storage/data_folder.hpp"
#include "save/nrbf_save_stream.hpp"
#include "save/save_system.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a record with both milestone lists filled: 100 to 4000 in steps of 100, and 5 to 70 in
// steps of 5. A default record leaves that work out, so the two variants of each benchmark show
// what the lists cost.
bm::SaveData WithMilestones() {
  bm::SaveData d;
  d.eventData.emplace();
  d.carEventData.emplace();
  for (int i = 1; i <= 40; ++i) d.eventData->push_back(i * 100);
  for (int i = 1; i <= 14; ++i) d.carEventData->push_back(i * 5);
  // The flag vectors take their size from the lists, so this has to come after the loops: 40 flags
  // here and 14 on the next line, one per entry.
  d.isEventOnce = std::vector<bool>(d.eventData->size(), false);
  d.isCarEventOnce = std::vector<bool>(d.carEventData->size(), true);
  d.UniqueUserID = "BR-5C1D-99A0-4E2B";
  return d;
}

// A throw-away data folder for the file benchmarks, removed at exit.
struct TempFolder {
  std::string path;
  TempFolder() {
    char tmpl[] = "/tmp/bm-save-bench-XXXXXX";
    if (::mkdtemp(tmpl)) path = tmpl;
    bm::storage::DataFolder::Use(path);
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The static is built on the first call and shared by the file benchmarks, so a run of the stream
// benchmarks alone makes no folder.
void UseTempFolder() { static TempFolder folder; }

void Parse(benchmark::State& state, const bm::SaveData& record) {
  // Encoded once before the loop, so only the reading is timed.
  const std::vector<uint8_t> bytes = bm::WriteSaveStream(record);
  for (auto _ : state) benchmark::DoNotOptimize(bm::ReadSaveStream(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Write(benchmark::State& state, const bm::SaveData& record) {
  // Kept outside the loop, so a pass can write into the storage the pass before it left.
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    bm::WriteSaveStream(record, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void LoadFile(benchmark::State& state, const bm::SaveData& record) {
  UseTempFolder();
  // The folder is shared, so this replaces a record left by an earlier benchmark. After
  // SkipWithError here the timed loop does not run.
  if (!bm::SaveSystem::Save(record)) state.SkipWithError("cannot save");
  for (auto _ : state) benchmark::DoNotOptimize(bm::SaveSystem::Load());
}

// Includes the flushes that make the replacement crash-safe.
void SaveFile(benchmark::State& state, const bm::SaveData& record) {
  UseTempFolder();
  for (auto _ : state) {
    if (!bm::SaveSystem::Save(record)) state.SkipWithError("cannot save");
  }
}

void BM_ParseDefault(benchmark::State& s) { Parse(s, bm::SaveData{}); }
void BM_ParseMilestones(benchmark::State& s) { Parse(s, WithMilestones()); }
void BM_WriteDefault(benchmark::State& s) { Write(s, bm::SaveData{}); }
void BM_WriteMilestones(benchmark::State& s) { Write(s, WithMilestones()); }
void BM_LoadDefault(benchmark::State& s) { LoadFile(s, bm::SaveData{}); }
void BM_LoadMilestones(benchmark::State& s) { LoadFile(s, WithMilestones()); }
void BM_SaveDefault(benchmark::State& s) { SaveFile(s, bm::SaveData{}); }
void BM_SaveMilestones(benchmark::State& s) { SaveFile(s, WithMilestones()); }

}  // namespace

BENCHMARK(BM_ParseDefault);
BENCHMARK(BM_ParseMilestones);
BENCHMARK(BM_WriteDefault);
BENCHMARK(BM_WriteMilestones);
BENCHMARK(BM_LoadDefault);
BENCHMARK(BM_LoadMilestones);
BENCHMARK(BM_SaveDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveMilestones)->Unit(benchmark::kMicrosecond);
