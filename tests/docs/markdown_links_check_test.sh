#!/usr/bin/env bash
# The link check on a small page: each kind of link that resolves passes, and each broken one is named once,
# in order, with the check failing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/fixtures"

status=0
actual=$("$here/markdown_links_check.sh" page.md) || status=$?
if ((status != 1)); then
  echo "expected exit status 1 for a page with broken links, got $status" >&2
  exit 1
fi
if ! diff -u page.expected <(printf '%s\n' "$actual"); then
  echo "the broken links reported differ from page.expected" >&2
  exit 1
fi
if ! "$here/markdown_links_check.sh" other.md; then
  echo "a page without broken links failed the check" >&2
  exit 1
fi
