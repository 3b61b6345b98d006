// The .NET side of the save reader's benchmark: the standard binary deserialiser reading the
// same save file, timed the way Google Benchmark times the game's reader. Build and run (Mono):
//   mcs -out:Brindlemoor.exe save_reader_peer.cs ../../tests/save/data/save_data.cs
//   mono Brindlemoor.exe FILE REPETITIONS OUT.json
// The assembly is named Brindlemoor so that the file's library record resolves to the SaveData
// class the reference files were written with.
// OUT.json is in Google Benchmark's format: one BM_DotNetParseDefault entry per repetition.
using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public static class Program {
  static object Read(BinaryFormatter bf, byte[] bytes) {
    using (var ms = new MemoryStream(bytes, false)) return bf.Deserialize(ms);
  }

  public static int Main(string[] args) {
    byte[] bytes = File.ReadAllBytes(args[0]);
    int repetitions = int.Parse(args[1], CultureInfo.InvariantCulture);
    var bf = new BinaryFormatter();
    var check = (SaveData)Read(bf, bytes);
    if (check.carNames == null || check.carNames.Length != 71) {
      Console.Error.WriteLine("the file is not the save record");
      return 2;
    }
    // Warm up the JIT and the serializer's caches, as the game's reader has been by then.
    var warm = Stopwatch.StartNew();
    long sink = 0;
    while (warm.ElapsedMilliseconds < 500) sink += ((SaveData)Read(bf, bytes)).myCars;
    // Each repetition: as many reads as fill about half a second, timed together.
    var runs = new System.Collections.Generic.List<string>();
    for (int r = 0; r < repetitions; ++r) {
      long n = 0;
      var cpuStart = Process.GetCurrentProcess().TotalProcessorTime;
      var sw = Stopwatch.StartNew();
      while (sw.ElapsedMilliseconds < 500) {
        for (int i = 0; i < 100; ++i) sink += ((SaveData)Read(bf, bytes)).myCars;
        n += 100;
      }
      sw.Stop();
      var cpu = (Process.GetCurrentProcess().TotalProcessorTime - cpuStart).TotalMilliseconds * 1000.0 / n;
      double real = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
      runs.Add(string.Format(CultureInfo.InvariantCulture,
          "{{\"name\": \"BM_DotNetParseDefault\", \"run_name\": \"BM_DotNetParseDefault\", \"run_type\": \"iteration\", " +
          "\"repetition_index\": {0}, \"iterations\": {1}, \"real_time\": {2}, \"cpu_time\": {3}, \"time_unit\": \"us\", " +
          "\"bytes\": {4}}}", r, n, real, cpu, bytes.Length));
    }
    File.WriteAllText(args[2], "{\"context\": {\"sink\": " + sink + "}, \"benchmarks\": [" + string.Join(", ", runs) + "]}\n");
    return 0;
  }
}
