#!/usr/bin/python3
# Orca, the screen reader, with what it says written to a file as it says it, one JSON
# object a line: {"time": seconds, "said": text}. Orca tells its "speech" log each
# utterance (its key echoes carry the voice after the text); its debug file would hold them
# too, but buffered, and among much else.
#
#   orca_speech.py FILE [orca's own options]
import json
import logging
import runpy
import sys


class Utterance(logging.Formatter):
    def format(self, record):
        return json.dumps({"time": record.created, "said": record.getMessage()})


handler = logging.FileHandler(sys.argv.pop(1))
handler.setFormatter(Utterance())
logging.getLogger("speech").addHandler(handler)
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
