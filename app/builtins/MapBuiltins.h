// Handlers of the map, view and animation built-ins: the cells of the current map read and
// edited, the map drawn, the view steered, a screen transition to the map, and map frames
// while the characters play their queued motions.
#pragma once

void TransitMapHandler();
void RenderMapHandler();
void GetSurfaceHandler();
void SetSurfaceHandler();
void ReplaceSurfaceHandler();
void GetObjectHandler();
void SetObjectHandler();
void ReplaceObjectHandler();
void GetMapCharaHandler();
void SetChipEffectHandler();
void SetLightModeHandler();
void SetRenderDirHandler();
void FixRenderDirHandler();
void SetRenderCenterHandler();
void MoveRenderCenterHandler();
void PlayAnimationHandler();
void WaitAllAnimHandler();
void SetBackColorHandler();
