#pragma once
// The data of each socket message the rules send, built from the lobby as it stands: free
// functions of their inputs, with no clock and no store, so each is checked on its own.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/lobby.hpp"
#include "server/wire.hpp"

namespace varnelo::server {

using Prizes = std::vector<std::pair<std::string, double>>;

ojson tools_json(const Player& p);
// What a verdict reports for a player the server does not know.
ojson no_tools_json();
// One listed lobby of LOBBY_DATA and the joins' lobbyData.
ojson lobby_datum(const Lobby& lobby, const Prizes& prizes);
ojson player_record(const Player& p, const std::string& media_base);
// The newest players of the lobby, newest first, at most kRecentShown.
ojson recent_joined(const Lobby& lobby, const std::string& media_base);
// QUESTION and NEW_QUESTIONS: the player's question of the current round.
ojson question_event(const Lobby& lobby, const Player& p, const std::string& media_base);
// ELIMINATED and GAME_END.
// most_played_club: the member's most played club over finished games, 0 when none (the club
// just played is named then).
ojson eliminated_event(const Lobby& lobby, const Player& p, const std::string& media_base, int most_played_club);
// START_GAME; next_question_ms is when the player's next question shows.
ojson start_game_event(const Lobby& lobby, const Player& p, std::int64_t next_question_ms, std::int64_t answer_ms,
                       int player_count, std::int64_t now_ms);
// ANSWER and VERIFY_TOOL: the verdict on an answer or a tool.
ojson verdict_event(std::int64_t question_id, int verdict, std::uint64_t member, ojson tools, double score,
                    double points);
// VERIFY_TOOL: the same members, the player named ahead of the verdict.
ojson tool_verdict_event(std::int64_t question_id, int verdict, std::uint64_t member, ojson tools, double score);
// ROUND_RESULT to those watching: the closed round's right answer and who is still in.
ojson round_result_event(const Lobby& lobby, const Player& watcher);
// WATCH_GAME's answer: where the game stands.
ojson watch_state_event(const Lobby& lobby, std::int64_t answer_ms, std::int64_t now_ms);
// WATCH_END: the watcher's own final figures, with the game's winner.
ojson watch_end_event(const Lobby& lobby, const Player& watcher, const std::string& media_base, int most_played_club);
// A row of the game's LEADERBOARD.
ojson standing(const Player& p);
// LEADERBOARD_HISTORY: the recent games, newest first, each with its top ten and the member's own row.
ojson leaderboard_history(const std::vector<GameRecord>& games, std::uint64_t member, const std::string& media_base);

}  // namespace varnelo::server
