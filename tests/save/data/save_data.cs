// The game's save record as the .NET serializer sees it: the reference files beside this one
// were written with it, and the save reader's benchmark reads them back with it.
using System;

[Serializable]
public class SaveData {
  public int totalPoints = 0;
  public int boostCost = 300;
  public int distanceCost = 300;
  public int boostLevel = 3;
  public int distanceLevel = 50;
  public int muteMusic = 0;
  public int muteSounds = 0;
  public int[] eventData;
  public bool[] isEventOnce;
  public int[] carEventData;
  public bool[] isCarEventOnce;
  public int highestScore = 0;
  public int myCars = 1;
  public int currentCar = 1;
  public int[] carCost;
  public string[] carNames;
  public bool firstGameLaunch = true;
  public string UniqueUserID = "";
  public int unlockedCarsUsingOffertoro = 0;
  public int rvWatched = 0;
}
