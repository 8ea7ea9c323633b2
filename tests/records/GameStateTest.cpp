#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/GameState.hpp"

using game::Cell;
using game::GameState;
using game::GameState1010;
using game::GameState2048Bricks;

namespace {

using MakeRecord = std::function<std::unique_ptr<GameState>()>;
const MakeRecord kPlain = [] { return std::make_unique<GameState>(); };
const MakeRecord k1010 = [] { return std::make_unique<GameState1010>(); };
const MakeRecord k2048 = [] { return std::make_unique<GameState2048Bricks>(); };

TEST(GameStateText, NewRecordsSaveTheirDefaultsBaseMembersFirst) {
    EXPECT_EQ(kPlain()->ToJson(), R"({"score":0,"topScore":0,"field":[]})");
    EXPECT_EQ(k1010()->ToJson(), R"({"score":0,"topScore":0,"field":[],"figures":[],"figureRotations":[]})");
    EXPECT_EQ(k2048()->ToJson(),
              R"({"score":0,"topScore":0,"field":[],"currentBrick":{"x":0,"y":0},"nextBrick":0})");
}

TEST(GameStateText, SubclassMembersFollowTheThreeBaseMembers) {
    GameState2048Bricks falling;
    falling.SetScore(20);
    falling.SetScore(14);
    falling.SetField({1, 0, 0, 3});
    falling.SetCurrentBrick({2, 5});
    falling.SetNextBrick(4);
    EXPECT_EQ(falling.ToJson(),
              R"({"score":14,"topScore":20,"field":[1,0,0,3],"currentBrick":{"x":2,"y":5},"nextBrick":4})");

    GameState1010 figures;
    figures.SetFigures({3, -1, 10});
    figures.SetFigureRotations({0, 90, 270});
    EXPECT_EQ(
        figures.ToJson(),
        R"({"score":0,"topScore":0,"field":[],"figures":[3,-1,10],"figureRotations":[0.0,90.0,270.0]})");
}

TEST(GameStateText, StoredRecordsReadBackToTheSameText) {
    struct Case {
        MakeRecord make;
        const char* text;
    } const cases[] = {
        {kPlain, R"({"score":14,"topScore":20,"field":[1,0,0,3]})"},
        {kPlain, R"({"score":-2147483648,"topScore":2147483647,"field":[-5,0,2147483647]})"},
        {k1010,
         R"({"score":3,"topScore":9,"field":[1,1,0,0],"figures":[-1,0,10],"figureRotations":[180.0,0.0,90.0]})"},
        {k2048, R"({"score":8,"topScore":8,"field":[2,0],"currentBrick":{"x":-1,"y":7},"nextBrick":16})"},
    };
    for (const auto& c : cases) {
        auto record = c.make();
        ASSERT_TRUE(record->FromJson(c.text)) << c.text;
        EXPECT_EQ(record->ToJson(), c.text);
    }
}

// Each stored text is read into a new record, which is then written again; `unreadable`
// lists the members reported as not read whole.
TEST(GameStateText, ReadingKeepsWhatCanBeReadAndNamesTheRest) {
    struct Case {
        const char* rule;
        MakeRecord make;
        const char* stored;
        const char* written;
        std::vector<std::string> unreadable;
    } const cases[] = {
        {"absent members", kPlain, R"({"score":5})", R"({"score":5,"topScore":5,"field":[]})", {}},
        {"unknown members",
         kPlain,
         R"({"zzz":1,"field":[4],"nextBrick":9})",
         R"({"score":0,"topScore":0,"field":[4]})",
         {}},
        {"integral floats are integers",
         kPlain,
         R"({"score":3.5,"topScore":100.0,"field":[2.0,-0.0]})",
         R"({"score":0,"topScore":100,"field":[2,0]})",
         {"score"}},
        {"string for int",
         kPlain,
         R"({"score":"7","topScore":true})",
         R"({"score":0,"topScore":0,"field":[]})",
         {"score", "topScore"}},
        {"above int32",
         kPlain,
         R"({"score":2147483648,"topScore":18446744073709551615})",
         R"({"score":2147483647,"topScore":2147483647,"field":[]})",
         {"score", "topScore"}},
        {"below int32",
         kPlain,
         R"({"score":-2147483649})",
         R"({"score":-2147483648,"topScore":0,"field":[]})",
         {"score"}},
        {"null",
         kPlain,
         R"({"score":null,"field":null})",
         R"({"score":0,"topScore":0,"field":[]})",
         {"score", "field"}},
        {"a bad board entry reads as empty, the length stays",
         kPlain,
         R"({"field":[1,2,3.5,"4",[5],null,6]})",
         R"({"score":0,"topScore":0,"field":[1,2,0,0,0,0,6]})",
         {"field"}},
        {"object for array",
         kPlain,
         R"({"field":{"0":1}})",
         R"({"score":0,"topScore":0,"field":[]})",
         {"field"}},
        {"negative top score reads as 0",
         kPlain,
         R"({"score":-3,"topScore":-3})",
         R"({"score":-3,"topScore":0,"field":[]})",
         {}},
        {"a score above the top score raises it",
         kPlain,
         R"({"score":50,"topScore":10})",
         R"({"score":50,"topScore":50,"field":[]})",
         {}},
        {"base text as subclass",
         k1010,
         R"({"score":2,"topScore":3,"field":[1]})",
         R"({"score":2,"topScore":3,"field":[1],"figures":[],"figureRotations":[]})",
         {}},
        {"subclass text as base",
         kPlain,
         R"({"score":2,"topScore":3,"field":[1],"figures":[4],"figureRotations":[90.0]})",
         R"({"score":2,"topScore":3,"field":[1]})",
         {}},
        {"rotations take any float",
         k1010,
         R"({"figureRotations":[90,-0.5,1e3]})",
         R"({"score":0,"topScore":0,"field":[],"figures":[],"figureRotations":[90.0,-0.5,1000.0]})",
         {}},
        {"a bad slot reads as placed, a bad turn as none",
         k1010,
         R"({"figures":[1,0.5,2],"figureRotations":["90",1e39,180]})",
         R"({"score":0,"topScore":0,"field":[],"figures":[1,-1,2],"figureRotations":[0.0,0.0,180.0]})",
         {"figures", "figureRotations"}},
        {"cell members one by one",
         k2048,
         R"({"currentBrick":{"x":3,"y":"top"},"nextBrick":2})",
         R"({"score":0,"topScore":0,"field":[],"currentBrick":{"x":3,"y":0},"nextBrick":2})",
         {"y"}},
        {"cell as array",
         k2048,
         R"({"currentBrick":[2,5],"nextBrick":1.5})",
         R"({"score":0,"topScore":0,"field":[],"currentBrick":{"x":0,"y":0},"nextBrick":0})",
         {"currentBrick", "nextBrick"}},
        {"duplicate member, last wins",
         kPlain,
         R"({"score":1,"score":2})",
         R"({"score":2,"topScore":2,"field":[]})",
         {}},
        {"bytes that are not UTF-8 and raw control bytes",
         kPlain,
         "{\"score\":4,\"x\":\"\xff\x01\"}\x00",
         R"({"score":4,"topScore":4,"field":[]})",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        auto record = c.make();
        std::vector<std::string> problems;
        EXPECT_TRUE(record->FromJson(c.stored, &problems));
        EXPECT_EQ(record->ToJson(), c.written);
        std::vector<std::string> named;
        for (const auto& p : problems) named.push_back(p.substr(1, p.find('"', 1) - 1));
        EXPECT_EQ(named, c.unreadable);
    }
}

TEST(GameStateText, TextThatIsNotAnObjectChangesNothing) {
    for (const char* text :
         {"", "not json", "[1,2]", "5", "\"text\"", "null", R"({"score":1)", R"({"score":1}x)"}) {
        SCOPED_TRACE(text);
        GameState2048Bricks record;
        record.SetScore(6);
        record.SetNextBrick(2);
        EXPECT_FALSE(record.FromJson(text));
        EXPECT_EQ(record.ToJson(),
                  R"({"score":6,"topScore":6,"field":[],"currentBrick":{"x":0,"y":0},"nextBrick":2})");
    }
}

TEST(GameStateScore, TopScoreFollowsTheHighestScoreAndNeverDrops) {
    struct Step {
        int set;
        int score;
        int top;
    } const steps[] = {{5, 5, 5}, {3, 3, 5}, {9, 9, 9}, {4, 4, 9}, {0, 0, 9}, {-7, -7, 9}};
    GameState record;
    for (const auto& s : steps) {
        record.SetScore(s.set);
        EXPECT_EQ(record.Score(), s.score) << "after " << s.set;
        EXPECT_EQ(record.TopScore(), s.top) << "after " << s.set;
    }
}

TEST(GameStateScore, ZeroLiftsANegativeTopScore) {
    GameState record;
    record.SetScore(-5);
    EXPECT_EQ(record.TopScore(), 0);
    ASSERT_TRUE(record.FromJson(R"({"score":-3,"topScore":-3,"field":[]})"));
    EXPECT_EQ(record.TopScore(), 0);
    record.SetScore(0);
    EXPECT_EQ(record.TopScore(), 0);
}

TEST(GameStateScore, EverySetRaisesStateUpdateOnceEvenWithoutChange) {
    GameState record;
    record.SetScore(1);  // no listener: nothing to raise, nothing breaks
    int raised = 0;
    int seenScore = 0;
    auto handle = record.StateUpdate.Add([&] {
        ++raised;
        seenScore = record.Score();
    });
    record.SetScore(5);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(seenScore, 5);  // raised after the value is stored
    record.SetScore(5);
    EXPECT_EQ(raised, 2);

    record.SetField({1, 2});
    EXPECT_EQ(raised, 2);  // only the score announces itself
    record.StateUpdate.Remove(handle);
    record.SetScore(6);
    EXPECT_EQ(raised, 2);
}

TEST(GameStateArrays, GettersHandOutCopies) {
    GameState1010 record;
    std::vector<int32_t> board{1, 0, 1};
    record.SetField(board);
    board[0] = 9;  // the record kept its own copy
    auto field = record.GetField();
    field[1] = 7;
    EXPECT_EQ(record.GetField(), (std::vector<int32_t>{1, 0, 1}));

    record.SetFigures({2, 4});
    record.GetFigures()[0] = -1;
    EXPECT_EQ(record.GetFigures(), (std::vector<int32_t>{2, 4}));
    record.SetFigureRotations({90});
    record.GetFigureRotations()[0] = 0;
    EXPECT_EQ(record.GetFigureRotations(), (std::vector<float>{90}));

    record.SetField({});
    EXPECT_TRUE(record.GetField().empty());
}

TEST(GameStateFalling, CellAndPreviewArePlainValues) {
    GameState2048Bricks record;
    EXPECT_EQ(record.CurrentBrick(), (Cell{0, 0}));
    EXPECT_EQ(record.NextBrick(), 0);
    int raised = 0;
    record.StateUpdate.Add([&] { ++raised; });
    record.SetCurrentBrick({2, 5});
    record.SetNextBrick(4);
    EXPECT_EQ(record.CurrentBrick(), (Cell{2, 5}));
    EXPECT_EQ(record.NextBrick(), 4);
    EXPECT_EQ(raised, 0);
}

}  // namespace
