#!/usr/bin/env python3
"""The real VEXClient window from the logon page into the sample world (standard library).

    sample_game_window.py --vxsample BIN --client BIN --work DIR [unittest arguments]

As sample_window.py, and then on into the game: sample_player.py (--game) picks Brena, enters the
demo world of sample_servers.py with Enter, walks by a click on the ground and by the direction
keys, and says a line in Chinese (Latin and CJK in one line). The
pictures of the window at each step are left in DIR/sample_game_window/. Skipped without Xvfb or
the X test extension library.
"""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sample_player  # noqa: E402
import sample_window  # noqa: E402


class SampleGameWindow(sample_window.SampleClientCase):
    prefix = "game-"

    def test_a_person_plays_in_the_world(self):
        door, world = self.start_servers("--seed", "7")
        env = self.start_display(door, world)
        shots = os.path.join(sample_window.ARGS.work, "sample_game_window")
        shutil.rmtree(shots, ignore_errors=True)
        client = self.start_client(env)
        said = []
        failures = sample_player.play(self.display, self.screen_file, shots, self.servers_log,
                                      say=said.append, into_game=True, pid=client.pid)
        # What the player did and saw, beside its pictures.
        with open(os.path.join(shots, "player.log"), "w") as f:
            f.write("\n".join(said) + "\n")
        if failures:
            self.fail(self.report(failures))
        # Closed in the world, the client asks first; the player answers Leave.
        self.close_client(client, answer_leave=True)
        with open(self.servers_log) as f:
            self.assertIn("entered the world as Brena", f.read())
        for name in ("5-world.png", "6-walked.png", "7-keys.png", "8-chat.png", "9-target.png", "10-fight.png"):
            self.assertTrue(os.path.exists(os.path.join(shots, name)), "%s was not kept: %s" % (name, said[-1]))


if __name__ == "__main__":
    sample_window.main()
