// The table of scenario defaults: term texts, music and sound names, system colours.
#include "scenario/ScenarioDefaults.h"

// Holds the default texts, media names and colours of a scenario as constants, with the arrays
// matched to those of CScenarioData by position. Row n of this table is term slot n, so inserting
// a row shifts every later slot; CScenarioData::Load takes row 75 for files older than version
// 201. Item kind k sits in slot 26 + k, magic kind k in slot 42 + k. A literal is split where a
// hex digit follows an escape, since \x83A would be read as one escape; split, it gives the bytes
// 83 41. Too few rows would still compile, leaving null texts.
const CTermDefault kTermDefaults[kTermCount] = {
    {"\x83"
     "A\x83"
     "C\x83"
     "e\x83\x80",
     "items in general"},                                     // アイテム
    {"\x96\x82\x96@", "magic"},                               // 魔法
    {"\x91\x95\x94\xf5", "equipment and the equip command"},  // 装備
    {"\x83X\x83L\x83\x8b", "skills"},                         // スキル
    {"\x83X\x83"
     "e\x81[\x83^\x83X",
     "the status screen"},  // ステータス
    {"\x83p\x81[\x83"
     "e\x83"
     "B\x81[",
     "the party"},                                    // パーティー
    {"\x92n\x90}", "the map page of the main menu"},  // 地図
    {"\x83V\x83X\x83"
     "e\x83\x80",
     "the system menu"},                                                       // システム
    {"\x83L\x83\x83\x83\x93\x83Z\x83\x8b", "cancel and back commands"},        // キャンセル
    {"\x83\x8c\x83x\x83\x8b", "a character's level"},                          // レベル
    {"\x8co\x8c\xb1\x92l", "experience"},                                      // 経験値
    {"AP", "the action gauge"},                                                // AP
    {"HP", "the life gauge"},                                                  // HP
    {"MP", "the magic gauge"},                                                 // MP
    {"\x92\xca\x8f\xed\x8dU\x8c\x82\x97\xcd", "normal attack power"},          // 通常攻撃力
    {"\x92\xca\x8f\xed\x96h\x8c\xe4\x97\xcd", "normal defence"},               // 通常防御力
    {"\x96\x82\x96@\x8dU\x8c\x82\x97\xcd", "magic attack power"},              // 魔法攻撃力
    {"\x96\x82\x96@\x96h\x8c\xe4\x97\xcd", "magic defence"},                   // 魔法防御力
    {"\x8f\x8a\x91\xae\x90\xa8\x97\xcd", "the group a character belongs to"},  // 所属勢力
    {"\x91\xae\x90\xab", "attributes"},                                        // 属性
    {"\x8f\xf3\x91\xd4", "disorders"},                                         // 状態
    {"\x83"
     "A\x83"
     "C\x83"
     "e\x83\x80\x97"
     "e\x97\xca",
     "carrying capacity"},                                           // アイテム容量
    {"\x8f\x8a\x8e\x9d\x95i", "the items carried"},                  // 所持品
    {"\x8f\x8a\x8e\x9d\x8b\xe0", "the money carried"},               // 所持金
    {"\x83S\x81[\x83\x8b\x83h", "the currency unit"},                // ゴールド
    {"\x83X\x83L\x83\x8b\x83\x8c\x83x\x83\x8b", "a skill's level"},  // スキルレベル
    {"\x97p\x93r", "the kind of an item"},                           // 用途
    {"\x95\x90\x8a\xed", "item kind 1"},                             // 武器
    {"\x96h\x8b\xef", "item kind 2"},                                // 防具
    {"\x92"
     "e\x96\xf2",
     "item kind 3"},                                           // 弾薬
    {"\x96\xf2", "item kind 4"},                               // 薬
    {"\x96\x82\x96@\x8f\x91", "item kind 5"},                  // 魔法書
    {"\x8bZ\x8fp\x8f\x91", "item kind 6"},                     // 技術書
    {"\x8e\xf4\x95\x84", "item kind 7"},                       // 呪符
    {"\x91\x95\x94\xf5\x89\xd3\x8f\x8a", "equipment places"},  // 装備箇所
    {"AP\x97"
     "e\x97\xca",
     "action gauge increase by equipment"},                  // AP容量
    {"\x94\xf2\x82\xd1\x93\xb9\x8b\xef", "ranged weapons"},  // 飛び道具
    {"\x8d\xc5\x8f\xac\x8e\xcb\x92\xf6", "minimum range"},   // 最小射程
    {"\x8d\xc5\x91\xe5\x8e\xcb\x92\xf6", "maximum range"},   // 最大射程
    {"\x92"
     "e\x96\xf2\x83N\x83\x89\x83X",
     "ammunition class of a ranged weapon"},                     // 弾薬クラス
    {"\x95\xaa\x97\xde", "item classes"},                        // 分類
    {"\x93\xc1\x8e\xea\x8c\xf8\x89\xca", "special effects"},     // 特殊効果
    {"\x8e\xed\x95\xca", "the kind of a magic"},                 // 種別
    {"\x94\xcd\x88\xcd\x8dU\x8c\x82", "magic kind 1"},           // 範囲攻撃
    {"\x92P\x91\xcc\x8dU\x8c\x82", "magic kind 2"},              // 単体攻撃
    {"\x94\xcd\x88\xcd\x89\xf1\x95\x9c", "magic kind 3"},        // 範囲回復
    {"\x92P\x91\xcc\x89\xf1\x95\x9c", "magic kind 4"},           // 単体回復
    {"\x8f\xa2\x8a\xab", "magic kind 5"},                        // 召喚
    {"\x8e\xcb\x8ap", "spread angle of area magic"},             // 射角
    {"\x91\xce\x8f\xdb", "targets of a magic"},                  // 対象
    {"\x90\x94\x97\xca", "quantity of items of one kind"},       // 数量
    {"\x96\x82\x96@\x89\xf1\x95\x9c\x97\xcd", "healing power"},  // 魔法回復力
    {"\x8e\xcb\x92\xf6\x89\x84\x92\xb7\x8cW\x90\x94",
     "range increase per magic attack point"},  // 射程延長係数
    {"\x83\x8c\x83x\x83\x8b\x8cW\x90\x94", "level factor of summoned characters"},  // レベル係数
    {"\x8e\xf5\x96\xbd", "lifetime of a summoned character"},                       // 寿命
    {"\x8d\xdd\x8c\xc9", "items kept in a box"},                                    // 在庫
    {"\x97"
     "a\x8b\xe0\x8az",
     "money kept in a box"},                                       // 預金額
    {"\x95\xe0\x8ds\x91\xac\x93x", "walking speed"},               // 歩行速度
    {"\x8dU\x8c\x82\x96\xbd\x92\x86\x97\xa6", "attack hit rate"},  // 攻撃命中率
    {"\x96\x82\x96@\x96\xbd\x92\x86\x97\xa6", "magic hit rate"},   // 魔法命中率
    {"\x83N\x83\x8a\x83"
     "e\x83"
     "B\x83J\x83\x8b",
     "critical hits"},  // クリティカル
    {"\x8e"
     "E\x8aQ\x90\x94",
     "foes defeated"},                                    // 殺害数
    {"\x8ds\x93\xae\x95s\x94\x5c", "state at life 0"},    // 行動不能
    {"\x8f\xda\x8d\xd7", "item information command"},     // 詳細
    {"\x8eg\x82\xa4", "use command"},                     // 使う
    {"\x8f\xa5\x82\xa6\x82\xe9", "cast command"},         // 唱える
    {"\x8e\x80\x96S\x89\xf1\x90\x94", "times defeated"},  // 死亡回数
    {"\x91\x95\x93U", "choose ammunition command"},       // 装填
    {"\x83\x8d\x81[\x83h", "load command"},               // ロード
    {"\x83Z\x81[\x83u", "save command"},                  // セーブ
    {"\x83^\x83"
     "C\x83g\x83\x8b\x82\xc9\x96\xdf\x82\xe9",
     "back-to-title command"},                                     // タイトルに戻る
    {"\x83Q\x81[\x83\x80\x8fI\x97\xb9", "quit command"},           // ゲーム終了
    {"\x83I\x83v\x83V\x83\x87\x83\x93", "option command"},         // オプション
    {"\x83j\x83\x85\x81[\x83Q\x81[\x83\x80", "new-game command"},  // ニューゲーム
    {"\x83N\x83\x8c\x83W\x83"
     "b\x83g",
     "credit command"},  // クレジット
    {"\x83z\x83"
     "b\x83g\x83L\x81[",
     "hotkey command"},  // ホットキー
    {"", "spare term 76"},
    {"", "spare term 77"},
    {"", "spare term 78"},
    {"", "spare term 79"},
    {"", "spare term 80"},
    {"", "spare term 81"},
    {"", "spare term 82"},
    {"", "spare term 83"},
    {"", "spare term 84"},
    {"", "spare term 85"},
    {"", "spare term 86"},
    {"", "spare term 87"},
    {"", "spare term 88"},
    {"", "spare term 89"},
    {"", "spare term 90"},
    {"", "spare term 91"},
    {"", "spare term 92"},
    {"", "spare term 93"},
    {"", "spare term 94"},
    {"", "spare term 95"},
    {"", "spare term 96"},
    {"", "spare term 97"},
    {"", "spare term 98"},
    {"", "spare term 99"},
};

// A const object at namespace scope has internal linkage by default. These definitions can be
// linked from other files only because ScenarioDefaults.h, included above, declares them extern
// first, so each new constant needs its declaration there too. The second const fixes the pointer
// itself: a scenario gets another title tune through CScenarioData::titleMusic, not by assigning
// here.
const char* const kDefaultTitleMusic = "Title.mid";
// CScenarioData::Load reads gameOverMusic from the file straight after titleMusic, and no version
// check there substitutes this name or the one above. Changing either default therefore leaves the
// music of a scenario loaded from a file as it was stored.
const char* const kDefaultGameOverMusic = "Gameover.mid";
// The position gives the sound its role, in the order decide, cancel, menu open, cursor, level up,
// miss: index 0 is Enter.wav for decide, index 3 is Select.wav for the cursor.
// CScenarioData::systemSounds uses the same order and is stored in it, so swapping two names here
// swaps the roles of those defaults. The size is fixed at six; a name left out would become a null
// pointer at the end, not a compile error.
const char* const kDefaultSystemSounds[kSystemSoundCount] = {
    "Enter.wav", "Cancel.wav", "Command.wav", "Select.wav", "LevelUp.wav", "Miss.wav",
};

// Each word is 0x00RRGGBB: 0x00FF8080 is red 255, green 128, blue 128, with the top byte zero. A
// colour is known by its index and not by its value, since values repeat: 0x00FF8080 stands at 2,
// 4 and 7. The count must match CScenarioData::systemColors, which is read and written as one
// block of 16 words of 4 bytes, 64 bytes in all, so a change of kSystemColorCount changes the
// stored form. CScenarioData::Clear sets its colours to zero, not to these defaults.
const uint32_t kDefaultSystemColors[kSystemColorCount] = {
    0x00FF00FF, 0x00FFFFFF, 0x00FF8080, 0x0080FF80, 0x00FF8080, 0x00808080, 0x00000000, 0x00FF8080,
    0x00FF80FF, 0x0080FF80, 0x008080FF, 0x00FFFFFF, 0x00FFFF80, 0x00C0C0C0, 0x00FF0000, 0x00FFFFFF,
};
