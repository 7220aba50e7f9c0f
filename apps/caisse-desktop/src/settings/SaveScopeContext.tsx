import { createContext, useContext, useEffect, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import { SaveScope, type SaveSection } from "./saveScope";

export const SaveScopeContext = createContext<SaveScope | null>(null);

export function useSaveScope(): SaveScope | null {
  return useContext(SaveScopeContext);
}

/** The number of dirty sections, kept current. */
export function useDirtySectionCount(scope: SaveScope): number {
  useSyncExternalStore(scope.subscribe, scope.getVersion, scope.getVersion);
  return scope.dirtyCount();
}

/**
 * Registers a section in the screen's save scope for as long as it is mounted,
 * with its latest state on every render. Outside the settings screen it does nothing.
 */
export function useSaveSection(section: SaveSection): void {
  const scope = useSaveScope();
  const latest = useRef(section);
  latest.current = section;
  // Calls always reach the latest save and discard, whatever render registered them.
  const stable = useRef<SaveSection>({
    ...section,
    save: () => latest.current.save(),
    discard: () => latest.current.discard(),
  });
  useEffect(() => {
    if (!scope) return;
    return scope.register({ ...stable.current, dirty: latest.current.dirty, blocked: latest.current.blocked });
  }, [scope, section.id]);
  useLayoutEffect(() => {
    scope?.update({ ...stable.current, id: section.id, order: section.order, dirty: section.dirty, blocked: section.blocked });
  });
}
