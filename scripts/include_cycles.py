#!/usr/bin/env python3
"""Lists include circles among the product's modules.

A module is a .h/.cpp pair (or either alone) under the given folders; module
A uses module B when A's header or source includes B's header. A circle is
a chain of such uses that comes back to where it began. Prints each circle
found and exits 1 when there is one, 0 otherwise.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def modules(root, folders):
    found = {}  # module path without extension -> its files
    headers = {}  # a header's name as written in includes -> module
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                stem, ext = os.path.splitext(name)
                if ext not in ('.h', '.cpp'):
                    continue
                module = os.path.relpath(os.path.join(dirpath, stem), root)
                found.setdefault(module, []).append(os.path.join(dirpath, name))
                if ext == '.h':
                    rel = os.path.relpath(os.path.join(dirpath, name), root)
                    headers.setdefault(name, module)
                    headers[rel] = module
                    # Headers under lib/ are also reached as "platform/..." paths.
                    if rel.startswith('lib/'):
                        headers[rel[len('lib/'):]] = module
    return found, headers


def uses(found, headers):
    graph = {}
    for module, files in found.items():
        targets = set()
        for path in files:
            with open(path, encoding='utf-8', errors='replace') as f:
                for written in INCLUDE.findall(f.read()):
                    base = os.path.basename(written)
                    target = headers.get(written) or headers.get(
                        os.path.normpath(os.path.join(os.path.dirname(module), written))) or headers.get(base)
                    if target and target != module:
                        targets.add(target)
        graph[module] = targets
    return graph


def circles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    folders = sys.argv[2:] or ['editor', 'model', 'lib', 'tools']
    found, headers = modules(root, folders)
    result = circles(uses(found, headers))
    for component in result:
        print('include circle: ' + ' <-> '.join(component))
    return 1 if result else 0


if __name__ == '__main__':
    sys.exit(main())
