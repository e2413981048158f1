"""Checks a submission package file with Python's own JSON reader and prints
its member order, field lists, value types and layout as JSON.

Usage: check_package_file.py PACKAGE.json
"""
import collections
import json
import sys


def main(path):
    raw = open(path, "rb").read()
    doc = json.loads(raw.decode("utf-8"), object_pairs_hook=collections.OrderedDict)
    types = set()

    def walk(v):
        if isinstance(v, dict):
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
        else:
            types.add(type(v).__name__)

    walk(doc)
    lines = raw.decode("utf-8").split("\n")
    print(json.dumps({
        "bom": raw.startswith(b"\xef\xbb\xbf"),
        "members": list(doc.keys()),
        "company": list(doc["company"].keys()),
        "worker": list(doc["workers"][0]["worker"].keys()) if doc["workers"] else [],
        "qualification": list(doc["workers"][0]["qualifications"][0].keys()) if doc["workers"] and doc["workers"][0]["qualifications"] else [],
        "types": sorted(types),
        "indent": lines[1][: len(lines[1]) - len(lines[1].lstrip(" "))],
        "worker_names": [w["worker"]["last_name"] + " " + w["worker"]["first_name"] for w in doc["workers"]],
    }, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
