export const SLOWNESS: number;
export function scaled(ms: number): number;
export function testHostLimitArgs(): string[];
