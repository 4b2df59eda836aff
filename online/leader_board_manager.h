// The leaderboard: sends the child's profile and coins, shows the top three, the child's own row
// and rank and the dated message with a timed reveal (screen mode), or only brings the coin
// total in line with the server and counts it up (data-only mode, on the menu).
#pragma once

#include <array>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/render/sprite.h"
#include "engine/text/text.h"
#include "engine/ui/ui_controls.h"

namespace alefba {

struct LeaderboardAnswer;

class leaderBoardManager : public Behaviour {
 public:
  static void Declare(Declarer<leaderBoardManager>& d);
  std::string applicationID;      // the app's id on the leaderboard server
  std::string menuName = "menu";  // what GoHome opens
  bool justSetData = false;       // data-only mode
  Ref<Animator> menuUI;           // plays the layout state for the screen width
  ObjectRef noor, thisUser, littleBox;
  std::vector<ObjectRef> userLevels;  // rows: first, second, third place, the child's own
  std::vector<Ref<Text>> users;       // the 11 text slots
  Ref<Text> scoreUI;                  // the coin counter
  std::vector<Ref<InputField>> info;  // the profile box's name, age and city fields
  Ref<Sprite> giftImage;              // the answer's picture

  // State.
  bool showThisUser = true, showBox = false, showimageBox = false;
  std::string mySelfLevel, mounth, year, imageURL;
  int score = 0, displayScore = 0;
  float scoreTimer = 0.02f;

  std::string CheckFields() const override;
  void Start() override;

  void processJsonData(const std::string& _url);
  void openLeaderBoard();
  void OpenLeaderBoard();
  void toast();
  void again();
  void getCityName();
  void SetData();
  void GoHome();
  void openCoinBox();
  void OnLoadImage();
  void OnBlankImageButtonClick();

  // Font size of a top label / the own label by its length in characters.
  static float TopLabelSize(size_t characters);
  static float OwnLabelSize(size_t characters);
  // The month name of a Persian date "YYYY-MM-DD" read at its fixed place; "" when none.
  static std::string MonthName(const std::string& date);

 private:
  Routine InitUserData();
  Routine menuManager();
  Routine ScoreUpdater();
  void Apply(const LeaderboardAnswer& answer, bool coins);
  Text* Slot(size_t i) const { return i < users.size() ? users[i].Get() : nullptr; }
  void SetSlot(size_t i, const std::string& text);
};

}  // namespace alefba
