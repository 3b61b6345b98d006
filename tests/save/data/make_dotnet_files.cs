// Writes the reference files beside it with the .NET binary serializer (Mono: mcs, mono):
//   mcs -out:Brindlemoor.exe make_dotnet_files.cs save_data.cs
//   mono Brindlemoor.exe writeDefault dotnet_default.qnd names.txt   (and writeFull, writeShared)
//   mono Brindlemoor.exe writeId dotnet_id_128.qnd names.txt 128     (a player ID of 128 'x')
// names.txt holds the 70 default car names, one a line. The assembly must be named Brindlemoor so
// that the library record names the same module as the game's files.
using System;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public static class Program {
  static string Show(Array a) {
    if (a == null) return "null";
    var parts = new string[a.Length];
    for (int i = 0; i < a.Length; ++i) { var v = a.GetValue(i); parts[i] = v == null ? "null" : (v is bool ? ((bool)v ? "1" : "0") : v.ToString()); }
    return "[" + a.Length + "] " + string.Join("|", parts);
  }
  static void Print(SaveData d) {
    foreach (var f in typeof(SaveData).GetFields()) {
      var v = f.GetValue(d);
      string s = v == null ? "null" : (v is Array ? Show((Array)v) : (v is string ? "\"" + v + "\"" : v.ToString()));
      Console.WriteLine(f.Name + " = " + s);
    }
  }
  public static int Main(string[] args) {
    var bf = new BinaryFormatter();
    if (args[0] == "read") {
      using (var fs = File.OpenRead(args[1])) Print((SaveData)bf.Deserialize(fs));
      return 0;
    }
    var d = new SaveData();
    d.carCost = new int[71];
    d.carNames = new string[71];
    string[] names = File.ReadAllLines(args[2]);
    for (int i = 1; i <= 70; ++i) { d.carNames[i] = names[i - 1]; int t = i <= 12 ? 1 : i <= 23 ? 2 : i <= 34 ? 3 : i <= 45 ? 4 : i <= 56 ? 5 : 6; d.carCost[i] = i == 1 ? 0 : i * 1500 * t; }
    if (args[0] == "writeFull") {
      d.totalPoints = 123456; d.boostCost = 900; d.distanceCost = 1200; d.boostLevel = 7; d.distanceLevel = 85;
      d.muteMusic = 1; d.muteSounds = 1; d.eventData = new int[] {100, 200, 350}; d.isEventOnce = new bool[] {true, false, true};
      d.carEventData = new int[] {5, 10}; d.isCarEventOnce = new bool[] {false, true}; d.highestScore = 4321;
      d.myCars = 12; d.currentCar = 9; d.carCost[5] = 77; d.carNames[3] = "SNOWY \u00c9"; d.carNames[70] = null;
      d.firstGameLaunch = false; d.UniqueUserID = "PLAYER-XYZ"; d.unlockedCarsUsingOffertoro = 2; d.rvWatched = 17;
    }
    if (args[0] == "writeShared") {
      d.UniqueUserID = "SHARED-ID"; d.carNames[5] = d.UniqueUserID; d.carNames[10] = null; d.carNames[11] = null;
      d.eventData = new int[0]; d.isEventOnce = new bool[0];
    }
    if (args[0] == "writeId") d.UniqueUserID = new string('x', int.Parse(args[3]));
    using (var fs = File.Create(args[1])) bf.Serialize(fs, d);
    return 0;
  }
}
