#!/usr/bin/env python3
"""Sends one OSC message to 127.0.0.1:PORT and prints the answer, as an OSC controller on the network would.

    osc_peer.py PORT ADDRESS [TYPE VALUE]...    TYPE: i f d s, or T F N alone (then no VALUE)

The answer comes back to the socket the message left from, so this sends and listens on one socket, and prints
the answer's address and its arguments on one line ("/morvanith/bpm 128"). Exit status 1 when no answer comes
within the wait, or when it is not OSC.
"""
import socket
import struct
import sys


def padded(data):
    return data + b"\0" * (4 - len(data) % 4)


def encode(address, arguments):
    tags, payload = ",", b""
    values = list(arguments)
    while values:
        tag = values.pop(0)
        tags += tag
        if tag in "TFN":
            continue
        value = values.pop(0)
        if tag == "i":
            payload += struct.pack(">i", int(value))
        elif tag == "f":
            payload += struct.pack(">f", float(value))
        elif tag == "d":
            payload += struct.pack(">d", float(value))
        elif tag == "s":
            payload += padded(value.encode())
        else:
            sys.exit(f"osc_peer: type {tag} is not one this peer sends")
    return padded(address.encode()) + padded(tags.encode()) + payload


def string_at(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), (end // 4 + 1) * 4


def decode(data):
    address, at = string_at(data, 0)
    tags, at = string_at(data, at)
    if not tags.startswith(","):
        raise ValueError("no type tags")
    words = [address]
    for tag in tags[1:]:
        if tag == "f":
            words.append("%g" % struct.unpack(">f", data[at:at + 4])[0])
            at += 4
        elif tag == "i":
            words.append(str(struct.unpack(">i", data[at:at + 4])[0]))
            at += 4
        elif tag == "s":
            text, at = string_at(data, at)
            words.append(text)
        else:
            words.append(tag)
    return " ".join(words)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    port, address = int(sys.argv[1]), sys.argv[2]
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    peer.settimeout(60)  # a loaded machine under the sanitizers runs few frames a second
    peer.sendto(encode(address, sys.argv[3:]), ("127.0.0.1", port))
    try:
        answer = peer.recv(65536)
    except socket.timeout:
        sys.exit(f"osc_peer: no answer to {address}")
    try:
        print(decode(answer))
    except (ValueError, IndexError, struct.error) as error:
        sys.exit(f"osc_peer: the answer is not OSC ({error}): {answer!r}")


main()
