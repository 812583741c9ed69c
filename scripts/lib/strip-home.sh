# Sourced by benchmark scripts: `home_with DIR [WIDGET_ID...]` makes a new home in DIR whose strip shows
# the widgets named after it, in one focus group, with the XDG folders a session has.
home_with() {
  local dir="$1" ids="" id groups
  shift
  for id in "$@"; do ids+="\"$id\","; done
  groups='[{"id":"fg-work","name":"Work","widgetIds":['"${ids%,}"']},{"id":"fg-focus","name":"Focus","widgetIds":[]}]'
  rm -rf "$dir" && mkdir -p "$dir/.config/vantorel.Tessarine" "$dir/.local/share" "$dir/.cache"
  cat >"$dir/.config/vantorel.Tessarine/preferences.json" <<JSON
{"format":"vantorel.Tessarine.preferences","version":1,"values":{
 "focusGroups":{"data":"$(printf '%s' "$groups" | base64 -w0)"},
 "focusGroup.activeId":{"string":"fg-work"}}}
JSON
  chmod 600 "$dir/.config/vantorel.Tessarine/preferences.json"
}
