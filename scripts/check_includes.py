#!/usr/bin/env python3
"""Checks include directions between the layers of the resident library and between the folders of
platform/. Calls go downward only; a folder of platform/ that has no rank here is an error, so a new folder
gets its place in the order before it gets code. Code under tools/ (package builder, dev server) is not in
the resident library, so no layer may include it.

Usage: scripts/check_includes.py [repository root]. Prints every wrong-way include; exit status 1 if any."""
import os
import re
import sys

# Layers of the resident library. startup and binding share a rank but must not include each other.
LAYERS = {'platform': 0, 'foundation': 1, 'binding': 2, 'startup': 2, 'panels': 3, 'features': 4}
# Folders of platform/, lowest first; folders of one rank may include each other.
PLATFORM = {
    'core': 0, 'engine': 1, 'scene': 2, 'runtime': 3, 'async': 4, 'net': 5, 'android': 5, 'assets': 6,
    'document': 7, 'ui': 8, 'input': 8, 'layout': 8, 'render': 8, 'physics': 8, 'audio': 8,
    'localization': 8, 'tween': 8, 'hotupdate': 9, 'gameframework': 9,
}
OUTSIDE = ('tools/',)  # never part of the resident library
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def rank(path, problems, where):
    parts = path.split('/')
    if parts[0] not in LAYERS:
        return None
    if parts[0] == 'platform' and len(parts) > 2:
        if parts[1] not in PLATFORM:
            problems.add(f'{where}: platform/{parts[1]} has no place in the layer order')
            return None
        return (0, PLATFORM[parts[1]])
    return (LAYERS[parts[0]], 0)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    wrong, problems = [], set()
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp')):
                    continue
                source = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                own = rank(source, problems, source)
                if own is None:
                    continue
                with open(os.path.join(root, source), errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        where = f'{source}:{number}'
                        if target.startswith(OUTSIDE):
                            wrong.append(f'{where} includes {target} (not in the resident library)')
                            continue
                        other = rank(target, problems, where)
                        if other is None:
                            continue
                        sideways = other[0] == own[0] == 2 and target.split('/')[0] != source.split('/')[0]
                        if other > own or sideways:
                            wrong.append(f'{where} includes {target}')
    for line in wrong + sorted(problems):
        print(line)
    count = len(wrong) + len(problems)
    print(f'{count} wrong-way include{"" if count == 1 else "s"}')
    return 1 if count else 0


if __name__ == '__main__':
    sys.exit(main())
