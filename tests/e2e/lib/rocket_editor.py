#!/usr/bin/env python3
"""A scripted Rocket editor for the tests: it listens on 127.0.0.1 (a free port, written to
--port-file), answers a demo's greeting, numbers the tracks the demo asks for and answers each
with a SET_KEY per key of its document (--document, an editor's .rocket file), as the editor
does. Everything the demo sends is written to --log, one line an event, after the seconds since
the start:

    0.412 GREETING hello, synctracker!
    0.413 GET_TRACK 0 dawn.warp
    0.530 SET_ROW 24
    2.001 DEMO_CLOSED
    3.002 REFUSED

The test steers it with lines written to --control (a FIFO):

    key NAME ROW VALUE TYPE   set a key (sent at once when the demo asked for NAME)
    delete NAME ROW           delete a key
    row ROW | pause 0|1 | save
    raw HEX                   send these bytes as they are (hostile input)
    close                     close the demo's connection (the editor goes away)
    refuse                    close it, and accept and close at once every connection after
    serve                     serve connections again
    quit
"""
import argparse
import os
import selectors
import socket
import struct
import sys
import time
import xml.etree.ElementTree as ElementTree


class Editor:
    def __init__(self, args):
        self.start = time.monotonic()
        self.log = open(args.log, "a", buffering=1)
        self.document = {}
        if args.document:
            for track in ElementTree.parse(args.document).getroot().iter("track"):
                keys = self.document.setdefault(track.get("name"), {})
                for key in track.iter("key"):
                    keys[int(key.get("row"))] = (float(key.get("value")),
                                                 int(key.get("interpolation")))
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        with open(args.port_file + ".new", "w") as out:
            out.write(str(self.listener.getsockname()[1]))
        os.rename(args.port_file + ".new", args.port_file)
        # Read and write ends both: the FIFO never reads as ended while no test writes to it.
        self.control = os.open(args.control, os.O_RDWR | os.O_NONBLOCK)
        self.control_text = b""
        self.demo = None
        self.incoming = b""
        self.greeted = False
        self.asked = []
        self.refusing = False
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ, self.accept)
        self.selector.register(self.control, selectors.EVENT_READ, self.steer)

    def note(self, text):
        self.log.write("%.3f %s\n" % (time.monotonic() - self.start, text))

    def run(self):
        self.running = True
        while self.running:
            for key, _ in self.selector.select():
                key.data()

    def accept(self):
        connection, _ = self.listener.accept()
        if self.refusing or self.demo is not None:
            connection.close()
            self.note("REFUSED")
            return
        self.demo = connection
        self.incoming = b""
        self.greeted = False
        self.asked = []
        self.selector.register(connection, selectors.EVENT_READ, self.receive)

    def drop(self, why):
        if self.demo is None:
            return
        self.selector.unregister(self.demo)
        self.demo.close()
        self.demo = None
        self.note(why)

    def send(self, data):
        if self.demo is not None:
            try:
                self.demo.sendall(data)
            except OSError:
                self.drop("DEMO_CLOSED")

    def receive(self):
        try:
            data = self.demo.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.drop("DEMO_CLOSED")
            return
        self.incoming += data
        if not self.greeted:
            if len(self.incoming) < 19:
                return
            self.note("GREETING " + self.incoming[:19].decode("latin-1"))
            self.incoming = self.incoming[19:]
            self.greeted = True
            self.send(b"hello, demo!")
        while self.incoming:
            command = self.incoming[0]
            if command == 2 and len(self.incoming) >= 5:
                length = struct.unpack(">I", self.incoming[1:5])[0]
                if len(self.incoming) < 5 + length:
                    return
                name = self.incoming[5:5 + length].decode("utf-8", "replace")
                self.incoming = self.incoming[5 + length:]
                self.note("GET_TRACK %d %s" % (len(self.asked), name))
                self.asked.append(name)
                for row, (value, way) in sorted(self.document.get(name, {}).items()):
                    self.send(set_key(len(self.asked) - 1, row, value, way))
            elif command == 3 and len(self.incoming) >= 5:
                self.note("SET_ROW %d" % struct.unpack(">I", self.incoming[1:5])[0])
                self.incoming = self.incoming[5:]
            elif command in (2, 3):
                return
            else:
                self.note("UNKNOWN %d" % command)
                self.drop("DEMO_CLOSED")
                return

    def steer(self):
        self.control_text += os.read(self.control, 4096)
        while b"\n" in self.control_text:
            line, self.control_text = self.control_text.split(b"\n", 1)
            words = line.decode().split()
            if words:
                self.obey(words)

    def obey(self, words):
        what = words[0]
        if what == "key":
            name, row, value, way = words[1], int(words[2]), float(words[3]), int(words[4])
            self.document.setdefault(name, {})[row] = (value, way)
            if name in self.asked:
                self.send(set_key(self.asked.index(name), row, value, way))
        elif what == "delete":
            name, row = words[1], int(words[2])
            self.document.get(name, {}).pop(row, None)
            if name in self.asked:
                self.send(bytes([1]) + struct.pack(">II", self.asked.index(name), row))
        elif what == "row":
            self.send(bytes([3]) + struct.pack(">I", int(words[1])))
        elif what == "pause":
            self.send(bytes([4, int(words[1])]))
        elif what == "save":
            self.send(bytes([5]))
        elif what == "raw":
            self.send(bytes.fromhex(words[1]))
        elif what == "close":
            self.drop("EDITOR_CLOSED")
        elif what == "refuse":
            self.refusing = True
            self.drop("EDITOR_CLOSED")
        elif what == "serve":
            self.refusing = False
        elif what == "quit":
            self.running = False
        self.note("DID " + " ".join(words))


def set_key(track, row, value, way):
    return bytes([0]) + struct.pack(">IIfB", track, row, value, way)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--document")
    Editor(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
