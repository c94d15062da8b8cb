# Private mounts in the suites' shell drivers, sourced by them: private_mounts sets `in_private_mounts` to the words of
# a command that runs a command in a mount namespace of its own: a plain one where that is granted (root), else one in
# a user namespace of its own too, whose root is the user: root over the mounts made there, not over what others own,
# and refused by a full or read-only file system as any writer is. Status 1, with the refusals in
# `private_mounts_refused`, where neither is granted.
private_mounts() {
  private_mounts_refused=
  for in_private_mounts in "unshare --mount" "unshare --mount --map-root-user"; do
    refusal=$($in_private_mounts true 2>&1) && return 0
    private_mounts_refused="${private_mounts_refused:+$private_mounts_refused; }$in_private_mounts: $refusal"
  done
  return 1
}
