#!/usr/bin/python3
"""Every function, method, constructor and variable that the installed headers declare without
defining must be defined by the installed libraries, or a host that calls it fails to link. And
every class that an installed declaration hands the host (in a result or a parameter of a
function or method the host can call, or in the type of a variable) must be defined in an
installed header, or the host can neither use it nor convert it to its base; the exceptions are
the opaque handles listed in opaque_handles.txt beside this script, which the host only passes
back. (A base class is whole wherever the header compiles.)

usage: check_installed_interface.py <installed prefix> <scratch dir> [clang++]

clang parses every installed header (the system headers they include come from a precompiled
header, so the dump holds only our declarations) and gives each declaration's mangled name;
`nm -D` gives what the libraries define. Exits 1 and lists what is declared but missing, and
each incomplete class handed out with the declaration that hands it.
"""
import glob
import json
import os
import re
import subprocess
import sys

FUNCTION_KINDS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                  "CXXConversionDecl"}
# Their members come from definitions in the headers, wherever they are instantiated.
SKIPPED_KINDS = {"FunctionTemplateDecl", "ClassTemplateDecl", "ClassTemplatePartialSpecializationDecl",
                 "ClassTemplateSpecializationDecl", "VarTemplateDecl", "TypeAliasTemplateDecl"}
BODY_KINDS = {"CompoundStmt", "CXXTryStmt"}
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z_0-9]*(?:::[A-Za-z_][A-Za-z_0-9]*)*")
OPAQUE_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "opaque_handles.txt")


def opaque_handles(path):
    """Names of the list, one a line; '#' begins a comment (the reason)."""
    names = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.split("#", 1)[0].strip()
            if name:
                names.add(name)
    return names


def installed_headers(include_dir):
    headers = []
    for path in glob.glob(os.path.join(include_dir, "**", "*.h"), recursive=True):
        headers.append(os.path.relpath(path, include_dir))
    return sorted(headers)


def system_includes(include_dir, headers):
    found = set()
    for rel in headers:
        with open(os.path.join(include_dir, rel), encoding="utf-8") as f:
            for line in f:
                m = re.match(r'\s*#\s*include\s*<([^>]+)>', line)
                if m and not os.path.exists(os.path.join(include_dir, m.group(1))):
                    found.add(m.group(1))
    return sorted(found)


class Declarations:
    """Walks the dump in document order: clang writes a location's file only when it changes."""

    def __init__(self, include_dir):
        self.include_dir = os.path.realpath(include_dir)
        self.file = ""
        self.needed = {}      # mangled name -> (header, readable name)
        self.defined = set()  # mangled names the headers define themselves (inline, bodies)
        self.classes = {}     # class name declared in our headers -> header of its first declaration
        self.whole = set()    # class names our headers define
        self.handed = []      # (header, readable declaration, type texts) the host is handed
        self.aliases = {}     # typedef name in our headers -> type texts it stands for
        self.hidden = False   # inside a class's private part: nothing there is handed to the host

    def location(self, loc):
        if "spellingLoc" in loc:
            self.location(loc["spellingLoc"])
        if "expansionLoc" in loc:
            self.location(loc["expansionLoc"])
        if "file" in loc:
            self.file = loc["file"]

    def ours(self):
        return os.path.realpath(self.file).startswith(self.include_dir + os.sep)

    def walk(self, node, scope, in_record=False, in_linkage=False):
        if isinstance(node, list):
            for item in node:
                self.walk(item, scope, in_record, in_linkage)
            return
        if not isinstance(node, dict):
            return
        for key in ("loc", "range"):
            if key in node:
                value = node[key]
                if key == "range":
                    self.location(value.get("begin", {}))
                    self.location(value.get("end", {}))
                else:
                    self.location(value)
        kind = node.get("kind", "")
        here = self.ours()
        if kind in SKIPPED_KINDS:
            # Still walked, so the locations inside keep the file state right.
            self.walk_inner(node, scope + [None])
            return
        if kind in FUNCTION_KINDS and None not in scope and here:
            self.function(node, scope)
            self.hands(node, scope)
        elif kind == "VarDecl" and None not in scope and here:
            self.variable(node, scope, in_record, in_linkage)
        elif kind == "CXXRecordDecl" and None not in scope and here and node.get("name") and not node.get("isImplicit"):
            self.record(node, scope)
        elif kind in ("TypedefDecl", "TypeAliasDecl") and here and node.get("name"):
            texts = [node.get("type", {}).get(key, "") for key in ("qualType", "desugaredQualType")]
            self.aliases.setdefault(node["name"], []).extend(texts)
        name = node.get("name", "")
        inner_scope = scope + [name] if kind in ("NamespaceDecl", "CXXRecordDecl") and name else scope
        if kind == "NamespaceDecl" and not name:
            inner_scope = scope + [None]  # internal to each host translation unit
        if kind == "CXXRecordDecl":
            self.walk_members(node, inner_scope)
            return
        # extern "C" without braces makes the declaration inside it a declaration only.
        self.walk_inner(node, inner_scope, kind == "CXXRecordDecl",
                        kind == "LinkageSpecDecl" and not node.get("hasBraces"))

    def walk_members(self, node, scope):
        """A class's members in order, each knowing whether it is private (after "private:", or
        before any label in a class)."""
        outer = self.hidden
        access = "private" if node.get("tagUsed") == "class" else "public"
        for key, value in node.items():
            if key in ("loc", "range") or not isinstance(value, (list, dict)):
                continue
            for item in value if key == "inner" else [value]:
                if isinstance(item, dict) and item.get("kind") == "AccessSpecDecl":
                    access = item.get("access", access)
                self.hidden = outer or (key == "inner" and access == "private")
                self.walk(item, scope, True, False)
        self.hidden = outer

    def walk_inner(self, node, scope, in_record=False, in_linkage=False):
        for key, value in node.items():
            if key in ("loc", "range"):
                continue
            if isinstance(value, (list, dict)):
                self.walk(value, scope, in_record, in_linkage)

    def readable(self, node, scope):
        return "::".join([s for s in scope if s] + [node.get("name", "?")]) + " " + node.get("type", {}).get("qualType", "")

    def function(self, node, scope):
        mangled = node.get("mangledName")
        if not mangled:
            return
        inner = node.get("inner", [])
        has_body = any(isinstance(i, dict) and i.get("kind") in BODY_KINDS for i in inner)
        if (has_body or node.get("inline") or node.get("constexpr") or node.get("explicitlyDeleted")
                or node.get("explicitlyDefaulted") or node.get("isImplicit")
                or node.get("storageClass") == "static" and node["kind"] == "FunctionDecl"):
            self.defined.add(mangled)
            return
        if node.get("pure") and node["kind"] != "CXXDestructorDecl":
            return
        self.needed.setdefault(mangled, (os.path.relpath(self.file, self.include_dir), self.readable(node, scope)))

    def record(self, node, scope):
        name = "::".join([s for s in scope if s] + [node["name"]])
        self.classes.setdefault(name, os.path.relpath(self.file, self.include_dir))
        if node.get("completeDefinition"):
            self.whole.add(name)

    def hands(self, node, scope):
        # What the host cannot call it does not hand out.
        if self.hidden or node.get("isImplicit"):
            return
        texts = [node.get("type", {}).get(key, "") for key in ("qualType", "desugaredQualType")]
        self.handed.append((os.path.relpath(self.file, self.include_dir), self.readable(node, scope), texts))

    def incomplete_handed(self, opaque):
        """(header, class, readable declaration) for each class handed out but defined nowhere."""
        incomplete = {name for name in self.classes if name not in self.whole}
        short = {}
        for name in incomplete:
            short.setdefault(name.split("::")[-1], name)
        found = set()
        for header, readable, texts in self.handed:
            pending, seen = list(texts), set()
            while pending:
                for word in IDENTIFIER.findall(pending.pop()):
                    if word in seen:
                        continue
                    seen.add(word)
                    # A typedef hands out what it stands for.
                    pending.extend(self.aliases.get(word, []) + self.aliases.get(word.split("::")[-1], []))
                    name = word if word in incomplete else short.get(word.split("::")[-1])
                    if name and name not in opaque and name.split("::")[-1] not in opaque:
                        found.add((header, name, readable))
        return sorted(found)

    def variable(self, node, scope, in_record, in_linkage):
        mangled = node.get("mangledName")
        if not mangled or node.get("constexpr") or node.get("inline"):
            return
        static_member = in_record and node.get("storageClass") == "static"
        if node.get("storageClass") == "extern" or static_member or in_linkage:
            self.hands(node, scope)
            if "init" in node:
                self.defined.add(mangled)
                return
            self.needed.setdefault(mangled, (os.path.relpath(self.file, self.include_dir), self.readable(node, scope)))


def exported(lib_dir):
    names = set()
    for lib in sorted(glob.glob(os.path.join(lib_dir, "*.so"))):
        out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) >= 3:
                names.add(parts[2].split("@")[0])
    return names


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    prefix, scratch = sys.argv[1], sys.argv[2]
    cxx = sys.argv[3] if len(sys.argv) > 3 else "clang++"
    include_dir = os.path.join(prefix, "include", "zolt")
    lib_dirs = [d for d in glob.glob(os.path.join(prefix, "lib*")) if os.path.isdir(d)]
    os.makedirs(scratch, exist_ok=True)
    headers = installed_headers(include_dir)
    if not headers:
        print("no headers installed under", include_dir)
        return 1

    system = os.path.join(scratch, "system_headers.h")
    with open(system, "w", encoding="utf-8") as f:
        f.writelines("#include <%s>\n" % h for h in system_includes(include_dir, headers))
    every = os.path.join(scratch, "every_installed_header.cpp")
    with open(every, "w", encoding="utf-8") as f:
        f.writelines('#include "%s"\n' % h for h in headers)
    flags = ["-std=c++17", "-I", include_dir]
    pch = system + ".pch"
    subprocess.run([cxx, *flags, "-x", "c++-header", system, "-o", pch], check=True)
    dump = subprocess.run([cxx, *flags, "-include-pch", pch, "-fsyntax-only", "-Xclang", "-ast-dump=json", every],
                          capture_output=True, text=True)
    if dump.returncode != 0:
        sys.stderr.write(dump.stderr)
        print("the installed headers do not compile on their own")
        return 1

    decls = Declarations(include_dir)
    decls.walk(json.loads(dump.stdout), [])
    defined = set()
    for lib_dir in lib_dirs:
        defined |= exported(lib_dir)
    missing = sorted((header, readable) for mangled, (header, readable) in decls.needed.items()
                     if mangled not in defined and mangled not in decls.defined)
    print("%d installed headers declare %d functions and variables defined elsewhere" % (len(headers), len(decls.needed)))
    for header, readable in missing:
        print("not defined by the installed libraries: %s (%s)" % (readable, header))
    opaque = opaque_handles(OPAQUE_LIST)
    incomplete = decls.incomplete_handed(opaque)
    print("%d classes declared, %d defined, %d listed as opaque handles" %
          (len(decls.classes), len(decls.whole), len(opaque)))
    for header, name, readable in incomplete:
        print("incomplete class handed to the host: %s by %s (%s)" % (name, readable, header))
    return 1 if missing or incomplete else 0


if __name__ == "__main__":
    sys.exit(main())
